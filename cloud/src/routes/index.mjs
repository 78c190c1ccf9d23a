// Every REST route of the service.
import { authRoutes } from './auth.mjs';
import { settingsRoutes } from './settings.mjs';
import { taskRoutes } from './tasks.mjs';
import { dayRoutes } from './days.mjs';
import { onboardingRoutes } from './onboarding.mjs';
import { chatRoutes } from './chat.mjs';
import { notificationRoutes } from './notifications.mjs';
import { companionRoutes } from './companion.mjs';
import { inboxRoutes } from './inbox.mjs';
import { journeyRoutes } from './journeys.mjs';
import { focusRoutes } from './focus.mjs';
import { reviewRoutes } from './review.mjs';
import { statusRoutes } from './status.mjs';
import { thirdPartyRoutes } from './third-party.mjs';
import { uploadRoutes } from './uploads.mjs';
import { deviceRoutes } from './devices.mjs';

export function allRoutes() {
  return [
    ...authRoutes(),
    ...settingsRoutes(),
    ...taskRoutes(),
    ...dayRoutes(),
    ...onboardingRoutes(),
    ...chatRoutes(),
    ...notificationRoutes(),
    ...companionRoutes(),
    ...inboxRoutes(),
    ...journeyRoutes(),
    ...focusRoutes(),
    ...reviewRoutes(),
    ...statusRoutes(),
    ...thirdPartyRoutes(),
    ...uploadRoutes(),
    ...deviceRoutes(),
  ];
}
