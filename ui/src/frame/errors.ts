import type { TFunction } from "i18next";

// Failure codes that have a text of their own in the "errors" section.
export const KNOWN_ERROR_CODES: ReadonlySet<string> = new Set([
  "notADirectory", "directoryReadFailed", "outputDirUnavailable", "exportOutputSameAsSource",
  "fontLoadFailed", "logoUnreadable", "logoEmpty", "imageDecodeFailed", "imageEncodeFailed",
  "galleryCreateFailed", "galleryLimitReached", "galleryNameTooLong", "gallerySubtitleTooLong",
  "clientReferenceTooLong", "invalidTargetSelectionCount", "photoLimitReached", "totalPhotoLimitReached",
  "photoResolutionExceeded", "thumbnailResolutionExceeded", "invalidPhotoData", "fileNameTooLong",
  "logoRequiresPaidPlan", "appUpdateRequired", "accountPlanFetchFailed", "accountSettingsFetchFailed",
  "invalidNotificationEmail", "notificationEmailUpdateFailed", "languagesFetchFailed", "invalidLanguage",
  "languageUpdateFailed", "invalidStyle", "photoUploadFailed", "selectionsFetchFailed",
  "annotationsFetchFailed", "sourcePhotoMissing", "unsafeFileName", "copyFailed", "destinationFileExists",
  "galleriesFetchFailed", "galleryDeleteFailed", "galleryUnlockFailed", "unauthorized", "logoUploadFailed",
  "logoDeleteFailed",
]);

export interface AppError {
  code: string;
  path?: string;
  fileName?: string;
  detail?: string;
}

export function isAppError(failure: unknown): failure is AppError {
  if (typeof failure !== "object" || failure === null || !("code" in failure)) return false;
  const code = (failure as { code: unknown }).code;
  return typeof code === "string" && KNOWN_ERROR_CODES.has(code);
}

export function isUnauthorized(failure: unknown): boolean {
  return isAppError(failure) && failure.code === "unauthorized";
}

export function errorDetail(failure: unknown): string {
  if (failure instanceof Error) return failure.message;
  if (typeof failure === "string") return failure;
  try {
    const json = JSON.stringify(failure);
    if (json !== undefined && json !== "") return json;
  } catch {
    // cyclic or otherwise unserialisable: fall through to the plain text form
  }
  return String(failure);
}

export function formatError(failure: unknown, t: TFunction): string {
  if (isAppError(failure)) {
    const { code, ...fields } = failure;
    return t(`errors.${code}`, { ...fields });
  }
  return t("errors.unknown", { detail: errorDetail(failure) });
}
