// The records that native commands answer, as the page reads them.

export interface AccountSettingsAnswer {
  email: string;
  notificationEmail: string;
  language: string;
  totalPhotoLimit?: number | null;
  totalPhotosUsed?: number;
}

export interface NotificationEmailAnswer {
  email: string;
  notificationEmail: string;
}

/** One notification language the service offers. */
export interface LanguageOption {
  code: string;
  label: string;
}

export interface GallerySummary {
  id: string;
  name: string;
  accessToken: string;
  createdAt?: string;
  photoCount: number;
  selectedCount: number;
  annotatedCount: number;
  clientReference?: string | null;
  targetSelectionCount?: number | null;
  lockedAt?: string | null;
  style?: string;
}

export interface AnnotationInfo {
  text?: string | null;
  hasAudio?: boolean;
  audioExtension?: string | null;
  hasDrawing?: boolean;
}

// Kept exactly as received and sent back unchanged to the export commands.
export interface SelectedPhoto {
  id: string;
  fileName: string;
  annotation: AnnotationInfo;
}

/** One image file of a source folder. */
export interface FolderImage {
  path: string;
  fileName: string;
}

export interface PublishResult {
  galleryId: string;
  url: string;
}
