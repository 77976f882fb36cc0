// Which of a series of requests is the newest: a reply is applied only while its request is.

export interface LatestRequest {
  /** Starts a request; the returned test stays true until another starts or `cancel` is called. */
  begin(): () => boolean;
  /** Makes every request begun so far stale. */
  cancel(): void;
}

export function latestRequest(): LatestRequest {
  let serial = 0;
  return {
    begin() {
      const token = ++serial;
      return () => token === serial;
    },
    cancel() {
      serial += 1;
    },
  };
}
