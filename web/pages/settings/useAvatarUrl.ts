// The address of a stored avatar: a web address as it is, a stored file through a signed link.
import { useEffect, useState } from "react";
import { uploadsApi } from "@/api/operations/onboarding";

export function isDirectMediaUrl(value: string): boolean {
  return /^(https?:|blob:|data:image\/)/i.test(value);
}

export function useAvatarUrl(path: string | null | undefined, failureText: string): string | undefined {
  const [url, setUrl] = useState<string | undefined>(undefined);
  useEffect(() => {
    const value = path?.trim();
    if (!value) {
      setUrl(undefined);
      return;
    }
    if (isDirectMediaUrl(value)) {
      setUrl(value);
      return;
    }
    let live = true;
    setUrl(undefined);
    uploadsApi
      .presign({ file_path: value, filename: "avatar" })
      .then((reply) => {
        if (live) setUrl(typeof reply?.url === "string" ? reply.url : undefined);
      })
      .catch((err) => console.error(failureText, err));
    return () => {
      live = false;
    };
  }, [path, failureText]);
  return url;
}
