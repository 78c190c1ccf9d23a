// Building REST paths and queries.

/**
 * One path segment from an id: URI-encoded, and refused when empty, "." or ".." so that an id can
 * never change which endpoint a request reaches.
 */
export function seg(id: string | number): string {
  const text = String(id);
  if (text === "" || text === "." || text === "..") throw new Error(`Invalid path segment: ${JSON.stringify(text)}`);
  return encodeURIComponent(text);
}

export type QueryValue = string | number | boolean | null | undefined;

/** Query entries in the order they are added; each method says when its value is sent. */
export class Query {
  private readonly params = new URLSearchParams();

  /** Adds the key when the value is present, not empty, not zero and not false. */
  given(key: string, value: QueryValue): this {
    if (value === undefined || value === null || value === "" || value === 0 || value === false) return this;
    this.params.append(key, String(value));
    return this;
  }

  /** Adds the key whenever the value is present (zero and false included). */
  present(key: string, value: QueryValue): this {
    if (value === undefined || value === null) return this;
    this.params.append(key, String(value));
    return this;
  }

  always(key: string, value: QueryValue): this {
    this.params.append(key, value === undefined || value === null ? "" : String(value));
    return this;
  }

  /** "?query" or "" when empty. */
  toString(): string {
    const text = this.params.toString();
    return text ? `?${text}` : "";
  }
}

export function withQuery(path: string, query: Query): string {
  return path + query.toString();
}
