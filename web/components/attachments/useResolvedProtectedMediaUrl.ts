// Turns a stored file path into an address the page can show, through a presigned link.
import { useEffect, useState } from "react";
import { ApiError, runtimeFetch, uploadsApi } from "@/api";
import { native_runtime_available } from "@/native/bridge";
import { isDirectMediaUrl } from "./attachmentRules";

export interface ProtectedMediaOptions {
  fallbackUrl?: string;
  filename?: string;
  errorMessage?: string;
}

export async function resolveProtectedMedia(
  path: string,
  filename: string | undefined,
): Promise<{ url: string; owned: boolean }> {
  const { url } = await uploadsApi.presign(filename ? { file_path: path, filename } : { file_path: path });
  if (!native_runtime_available()) return { url, owned: false };
  const res = await runtimeFetch(url, { method: "GET", credentials: "include" });
  if (!res.ok) throw new ApiError(`Request failed: ${res.status}`, res.status, undefined);
  return { url: URL.createObjectURL(await res.blob()), owned: true };
}

export function useResolvedProtectedMediaUrl(
  value: string | null | undefined,
  options: ProtectedMediaOptions = {},
): string | undefined {
  const { fallbackUrl, filename, errorMessage } = options;
  const direct = value && isDirectMediaUrl(value) ? value : undefined;
  const [resolved, setResolved] = useState<{ key: string; url: string | undefined } | undefined>();

  useEffect(() => {
    if (!value || isDirectMediaUrl(value)) return;
    let current = true;
    let owned: string | undefined;
    resolveProtectedMedia(value, filename).then(
      (result) => {
        if (!current) {
          if (result.owned) URL.revokeObjectURL(result.url);
          return;
        }
        if (result.owned) owned = result.url;
        setResolved({ key: value, url: result.url });
      },
      (err) => {
        if (!current) return;
        console.error(errorMessage ?? "Failed to resolve protected media url:", err);
        setResolved({ key: value, url: fallbackUrl });
      },
    );
    return () => {
      current = false;
      if (owned) URL.revokeObjectURL(owned);
    };
  }, [value, filename, errorMessage, fallbackUrl]);

  if (!value) return fallbackUrl;
  if (direct) return direct;
  return resolved?.key === value ? resolved.url : undefined;
}
