/** A sentence about the credential store, with the store's own text on a line of its own under it. */
export function KeyStoreText({ text, detail }: { text: string; detail?: string }) {
  return (
    <>
      {text}
      {detail ? <span className="key-store-detail">{detail}</span> : null}
    </>
  );
}
