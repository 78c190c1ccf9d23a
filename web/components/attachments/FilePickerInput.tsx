// The hidden file input behind a composer's attach button: the first chosen file is handed on and
// the input is cleared, so choosing the same file again picks it again.
import type { Ref } from "react";
import { ATTACHMENT_ACCEPT } from "./attachmentRules";

export function FilePickerInput({
  inputRef,
  testId,
  onFile,
}: {
  inputRef: Ref<HTMLInputElement>;
  testId: string;
  onFile: (file: File) => void;
}) {
  return (
    <input
      ref={inputRef}
      type="file"
      accept={ATTACHMENT_ACCEPT}
      className="hidden"
      data-testid={testId}
      onChange={(e) => {
        const file = e.target.files?.[0];
        e.target.value = "";
        if (file) onFile(file);
      }}
    />
  );
}
