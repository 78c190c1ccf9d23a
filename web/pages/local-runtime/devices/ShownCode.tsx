import { readingPieces } from "./shownText";

/**
 * A shown command, path or JSON text, read left to right piece by piece whatever scripts it holds
 * (see readingPieces); copying it gives the text alone.
 */
export function ShownCode({ text, className }: { text: string; className?: string }) {
  return (
    <code dir="ltr" className={className}>
      {readingPieces(text).map((piece, i) => (piece.separator ? piece.text : <bdi key={i}>{piece.text}</bdi>))}
    </code>
  );
}
