import { useState } from "react";
import { latestRequest, type LatestRequest } from "./latestRequest";

/** One series of requests for the component's lifetime (a stable object). */
export function useLatestRequest(): LatestRequest {
  const [request] = useState(latestRequest);
  return request;
}
