import { useTranslation } from "react-i18next";
import { ExternalLink } from "../bridge/ExternalLink";
import { ActionButton } from "../frame/controls";
import type { InterruptedPublish } from "../frame/tabContract";
import { ErrorText, LogBox, ProgressRow } from "../frame/TaskViews";
import { useRevealWhile } from "../frame/useRevealWhile";
import type { CreateTabModel } from "./useCreateTab";

export function PublishCard({ model }: { model: CreateTabModel }) {
  const { t } = useTranslation();
  const { run, interrupted, publishedUrl } = model.publish;
  // A publish brings its progress into view and keeps it there while the user stays with it.
  const card = useRevealWhile<HTMLElement>(model.running);
  return (
    <section className="card" ref={card}>
      <ActionButton className="primary" busy={model.running} disabled={!model.canPublish} onClick={model.startPublish}>
        {model.running ? t("publish.running") : t("publish.run")}
      </ActionButton>
      {run.state !== "idle" && run.progress.total > 0 && <ProgressRow progress={run.progress} />}
      {run.error !== null && <ErrorText failure={run.error} />}
      {interrupted !== null && <InterruptedNotice notice={interrupted} />}
      {run.log.length > 0 && <LogBox lines={run.log} />}
      {publishedUrl !== null && (
        <div className="gallery-result">
          <strong>{t("publish.resultLabel")}</strong>{" "}
          <ExternalLink className="link" href={publishedUrl}>
            {publishedUrl}
          </ExternalLink>{" "}
          <button type="button" onClick={model.copyGalleryLink}>
            {model.copied ? t("publish.copied") : t("publish.copy")}
          </button>
        </div>
      )}
    </section>
  );
}

function InterruptedNotice({ notice }: { notice: InterruptedPublish }) {
  const { t } = useTranslation();
  return (
    <div className="warning" role="alert">
      <strong>{t("publish.interruptedTitle")}</strong>
      <p>
        {t("publish.interruptedBody", { name: notice.name, uploaded: notice.uploaded, total: notice.total })}
      </p>
      <p>
        {t("publish.resultLabel")}{" "}
        <ExternalLink className="link" href={notice.url}>
          {notice.url}
        </ExternalLink>
      </p>
      <p>{t("publish.interruptedAction")}</p>
    </div>
  );
}
