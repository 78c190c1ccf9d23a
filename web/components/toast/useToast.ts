import { useEffect, useState } from "react";
import { dismiss, getToastState, subscribeToasts, toast } from "./store";

export function useToast() {
  const [state, setState] = useState(getToastState);
  useEffect(() => subscribeToasts(setState), []);
  return { toasts: state.toasts, toast, dismiss };
}

export { toast };
