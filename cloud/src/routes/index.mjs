// Every REST route of the service.
import { authRoutes } from './auth.mjs';
import { settingsRoutes } from './settings.mjs';
import { taskRoutes } from './tasks.mjs';
import { dayRoutes } from './days.mjs';
import { onboardingRoutes } from './onboarding.mjs';

export function allRoutes() {
  return [...authRoutes(), ...settingsRoutes(), ...taskRoutes(), ...dayRoutes(), ...onboardingRoutes()];
}
