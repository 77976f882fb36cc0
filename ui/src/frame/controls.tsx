import type { ButtonHTMLAttributes, InputHTMLAttributes, MouseEvent } from "react";
import { useTranslation } from "react-i18next";
import { ErrorText, ProgressRow } from "./TaskViews";
import type { TaskProgress } from "./taskProgress";

export function Checkbox({ label, checked, onChange }: { label: string; checked: boolean; onChange(on: boolean): void }) {
  return (
    <label className="format-checkbox">
      <input type="checkbox" checked={checked} onChange={(event) => onChange(event.target.checked)} />
      {label}
    </label>
  );
}

type ActionButtonProps = Omit<ButtonHTMLAttributes<HTMLButtonElement>, "type" | "disabled" | "onClick"> & {
  /**
   * Its own work is under way. It reads as disabled and ignores presses, but keeps the focus, so
   * the keys meant for it never reach the control beside it.
   */
  busy?: boolean;
  /** Not available (for another reason than its own work). */
  disabled?: boolean;
  onClick(event: MouseEvent<HTMLButtonElement>): void;
};

// A button that starts a piece of work and waits for it.
export function ActionButton({ busy = false, disabled = false, onClick, ...rest }: ActionButtonProps) {
  return (
    <button
      {...rest}
      type="button"
      disabled={disabled && !busy}
      aria-disabled={busy || undefined}
      // Like a disabled button, a busy one lets no click through to the blocks around it.
      onClick={busy ? (event) => event.stopPropagation() : onClick}
    />
  );
}

type TextInputProps = Omit<InputHTMLAttributes<HTMLInputElement>, "className" | "value" | "onChange"> & {
  value: string;
  onChange(text: string): void;
  extraClass?: string;
};

// A one-line text field that hands its text to `onChange`.
export function TextInput({ value, onChange, extraClass, type = "text", ...rest }: TextInputProps) {
  return (
    <input
      {...rest}
      type={type}
      className={extraClass ? `text-input ${extraClass}` : "text-input"}
      value={value}
      onChange={(event) => onChange(event.target.value)}
    />
  );
}

interface PickRowProps {
  label: string;
  chosen: string | null;
  /** Shown while nothing is chosen; "No folder chosen" unless given. */
  empty?: string;
  disabled?: boolean;
  onPick(): void;
}

// A picker button beside the chosen folder or file.
export function PickRow({ label, chosen, empty, disabled, onPick }: PickRowProps) {
  const { t } = useTranslation();
  return (
    <div className="row">
      <button type="button" onClick={onPick} disabled={disabled}>
        {label}
      </button>
      <span className="path">{chosen ?? empty ?? t("folders.noneChosen")}</span>
    </div>
  );
}

// A file job's progress row (shown once it has left idle) and its failure.
export function RunStatus({ run }: { run: TaskProgress }) {
  return (
    <>
      {run.state !== "idle" && <ProgressRow progress={run.progress} />}
      {run.error !== null && <ErrorText failure={run.error} />}
    </>
  );
}
