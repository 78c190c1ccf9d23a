import { API_BASE_URL } from "@/api/config";
import { isDevelopmentApiBase } from "@/lib/auth/authErrors";

/** Whether raw error codes are added to sign-in messages in this build. */
export const SHOW_DEVELOPMENT_ERROR_DETAILS = isDevelopmentApiBase(API_BASE_URL);
