import { createRoot } from "react-dom/client";
import { App } from "./app/App";
import { setUpTexts } from "./i18n";
import "./styles/app.css";

setUpTexts();
document.addEventListener("contextmenu", (event) => event.preventDefault(), { capture: true });
createRoot(document.getElementById("root")!).render(<App />);
