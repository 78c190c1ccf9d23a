// The cloud client: one API object per resource.
export { API_BASE_URL } from "./config";
export { ApiError } from "./ApiError";
export { apiRequest, apiUpload, fetchCsrfToken, redirectToLoginOnce } from "./client";
export { runtimeFetch } from "./runtimeFetch";
export { logNativeApiEvent } from "./diagnostics";
export { authApi } from "./operations/auth";
export { settingsApi } from "./operations/settings";
export { taskApi, tasksApi } from "./operations/tasks";
export { journeysApi } from "./operations/journeys";
export { inboxApi } from "./operations/inbox";
export { focusApi } from "./operations/focus";
export { reviewApi, energyApi, aiApi } from "./operations/review";
export { onboardingApi, crisisApi, uploadsApi } from "./operations/onboarding";
export { chatApi, system2TaskApi } from "./operations/chat";
export { companionApi } from "./operations/companion";
export { notificationApi } from "./operations/notifications";
export { deviceApi } from "./operations/devices";
