import { useTranslation } from "react-i18next";
import { Modal } from "../frame/Modal";
import type { GalleryAction } from "./useGalleryAction";
import type { ManageModel } from "./useManageTab";

interface ConfirmProps {
  action: GalleryAction;
  title: string;
  body: string;
  cancel: string;
  confirm: string;
}

function Confirmation({ action, title, body, cancel, confirm }: ConfirmProps) {
  return (
    <Modal onClose={action.dismiss} closeOnEscape>
      <h2>{title}</h2>
      <p>{body}</p>
      <div className="modal-actions">
        <button type="button" onClick={action.dismiss}>
          {cancel}
        </button>
        <button type="button" className="danger" onClick={action.confirm}>
          {confirm}
        </button>
      </div>
    </Modal>
  );
}

// The delete and unlock confirmations and the file conflict dialog, shown whatever the tab.
export function ManageDialogs({ model }: { model: ManageModel }) {
  const { t } = useTranslation();
  const { deletion, unlocking, selection } = model;
  const prompt = selection.conflictPrompt;
  return (
    <>
      {deletion.awaiting && (
        <Confirmation
          action={deletion}
          title={t("galleries.confirmDeleteTitle")}
          body={t("galleries.confirmDelete", { name: deletion.awaiting.name })}
          cancel={t("galleries.cancelDelete")}
          confirm={t("galleries.delete")}
        />
      )}
      {unlocking.awaiting && (
        <Confirmation
          action={unlocking}
          title={t("galleries.confirmUnlockTitle")}
          body={t("galleries.confirmUnlock", { name: unlocking.awaiting.name })}
          cancel={t("galleries.cancelUnlock")}
          confirm={t("galleries.unlock")}
        />
      )}
      {prompt && (
        <Modal onClose={() => selection.answerConflict("cancel")} closeOnEscape={false}>
          <h2>{t("selections.conflictTitle")}</h2>
          <p>{t("selections.conflictBody", { fileName: prompt.fileNames[prompt.index] })}</p>
          <p className="hint">
            {t("selections.conflictProgress", { current: prompt.index + 1, total: prompt.fileNames.length })}
          </p>
          <div className="modal-actions">
            <button type="button" onClick={() => selection.answerConflict("cancel")}>
              {t("selections.conflictCancel")}
            </button>
            <button type="button" onClick={() => selection.answerConflict("skip")}>
              {t("selections.conflictSkip")}
            </button>
            <button type="button" className="danger" onClick={() => selection.answerConflict("overwrite")}>
              {t("selections.conflictOverwrite")}
            </button>
          </div>
        </Modal>
      )}
    </>
  );
}
