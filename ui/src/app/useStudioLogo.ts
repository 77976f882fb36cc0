import { useRef, useState } from "react";
import { deleteAccountLogo, uploadLogo } from "../bridge/commands";
import { openPicker } from "../bridge/native";
import { parentFolder } from "../frame/paths";
import { readStored, STORAGE_KEYS, writeStored } from "../frame/storage";
import { useAction, type ActionRun } from "../frame/useAction";

export type LogoAction = "upload" | "remove";

export interface StudioLogo {
  chosen: string | null;
  action: LogoAction;
  run: ActionRun;
  pick(): void;
  upload(): void;
  remove(): void;
}

/** The account's studio logo: a picked file uploaded, or the stored one removed. */
export function useStudioLogo(trimmedKey: string): StudioLogo {
  const [chosen, setChosen] = useState<string | null>(null);
  const [action, setAction] = useState<LogoAction>("upload");
  const run = useAction();
  const folder = useRef(readStored(STORAGE_KEYS.lastAccountLogoDir));
  const keySet = trimmedKey !== "";

  const pick = () => {
    openPicker({
      directory: false,
      defaultPath: folder.current,
      filters: [{ name: "Logo", extensions: ["jpg", "jpeg", "png", "webp"] }],
    }).then(
      (path) => {
        if (path === null) return;
        setChosen(path);
        run.reset();
        folder.current = parentFolder(path);
        writeStored(STORAGE_KEYS.lastAccountLogoDir, folder.current);
      },
      () => undefined,
    );
  };

  const start = (next: LogoAction, call: () => Promise<unknown>) => {
    setAction(next);
    run.run(call);
  };

  const upload = () => {
    if (chosen === null || !keySet) return;
    start("upload", () => uploadLogo(trimmedKey, chosen));
  };

  const remove = () => {
    if (!keySet) return;
    start("remove", () => deleteAccountLogo(trimmedKey));
  };

  return { chosen, action, run, pick, upload, remove };
}
