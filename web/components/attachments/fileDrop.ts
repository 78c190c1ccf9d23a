// Dropping a file on a composer: only drags that carry files are taken, and the first file is handed on.
import type { DragEvent } from "react";

const carriesFiles = (e: DragEvent) => Array.from(e.dataTransfer.types).includes("Files");

export function fileDropHandlers(onFile: (file: File) => void) {
  return {
    onDragOver: (e: DragEvent) => {
      if (!carriesFiles(e)) return;
      e.preventDefault();
      e.dataTransfer.dropEffect = "copy";
    },
    onDrop: (e: DragEvent) => {
      if (!carriesFiles(e)) return;
      e.preventDefault();
      const file = e.dataTransfer.files[0];
      if (file) onFile(file);
    },
  };
}
