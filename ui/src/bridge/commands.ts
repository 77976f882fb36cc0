// One typed function per native command. The service address and the trimmed API key are
// filled in here, so every key-taking command gets the key without surrounding white space.
import { SERVER_URL } from "../frame/constants";
import type {
  AnnotationFiles,
  CommandName,
  CommandTable,
  ConflictDecisions,
  Decisions,
  ExportFiles,
  GalleryCall,
  PublishGalleryArgs,
  ServerCall,
} from "./commandTable";
import { invokeCommand } from "./native";

function call<C extends CommandName>(cmd: C, args: CommandTable[C][0]): Promise<CommandTable[C][1]> {
  return invokeCommand<CommandTable[C][1]>(cmd, { ...args });
}

function server(apiKey: string): ServerCall {
  return { serverUrl: SERVER_URL, apiKey: apiKey.trim() };
}

function gallery(apiKey: string, galleryId: string): GalleryCall {
  return { serverUrl: SERVER_URL, galleryId, apiKey: apiKey.trim() };
}

function decided({ overwrite, skip }: ConflictDecisions): Decisions {
  return { overwriteFileNames: overwrite, skipFileNames: skip };
}

export const loadApiKey = () => call("load_api_key", {});
export const saveApiKey = (apiKey: string) => call("save_api_key", { apiKey });

export const getAccountPlan = (apiKey: string) => call("get_account_plan", server(apiKey));
export const getAccountSettings = (apiKey: string) => call("get_account_settings", server(apiKey));
export const listLanguages = () => call("list_languages", { serverUrl: SERVER_URL });
export const updateNotificationEmail = (apiKey: string, notificationEmail: string) =>
  call("update_notification_email", { ...server(apiKey), notificationEmail });
export const updateLanguage = (apiKey: string, language: string) =>
  call("update_language", { ...server(apiKey), language });
export const uploadLogo = (apiKey: string, logoPath: string) => call("upload_logo", { ...server(apiKey), logoPath });
export const deleteAccountLogo = (apiKey: string) => call("delete_account_logo", server(apiKey));

export const listGalleries = (apiKey: string) => call("list_galleries", server(apiKey));
export const deleteGallery = (apiKey: string, galleryId: string) => call("delete_gallery", gallery(apiKey, galleryId));
export const unlockGallery = (apiKey: string, galleryId: string) => call("unlock_gallery", gallery(apiKey, galleryId));

export type PhotoListCommand = "fetch_selections" | "fetch_annotated_photos";
export const fetchGalleryPhotos = (command: PhotoListCommand, apiKey: string, galleryId: string) =>
  call(command, gallery(apiKey, galleryId));

export const precheckExportConflicts = (files: ExportFiles) => call("precheck_export_conflicts", files);
export const exportSelected = (apiKey: string, galleryId: string, files: ExportFiles, decisions: ConflictDecisions) =>
  call("export_selected", { ...gallery(apiKey, galleryId), ...files, ...decided(decisions) });

export const precheckAnnotationConflicts = (files: AnnotationFiles) => call("precheck_annotation_conflicts", files);
export const downloadAnnotations = (
  apiKey: string,
  galleryId: string,
  files: AnnotationFiles,
  decisions: ConflictDecisions,
) => call("download_annotations", { ...gallery(apiKey, galleryId), ...files, ...decided(decisions) });

export const listImages = (folder: string, extensions: string[]) => call("list_images", { folder, extensions });

/** The publish arguments but the service address, which leads them, and the key, which ends them. */
export type PublishDetails = Omit<PublishGalleryArgs, keyof ServerCall>;
export const publishGallery = (apiKey: string, details: PublishDetails) => {
  const { serverUrl, apiKey: trimmedKey } = server(apiKey);
  return call("publish_gallery", { serverUrl, ...details, apiKey: trimmedKey });
};
