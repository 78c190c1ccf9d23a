// Onboarding: completion status, the five-question survey, and the demo breakdown.
import { compileRoute } from '../http/router.mjs';
import { json, noContent, HttpError, validationError } from '../http/reply.mjs';
import { newId, nowIso } from '../store/store.mjs';
import { breakDown } from '../store/breakdown.mjs';

const QUESTIONS = [
  'q_start_difficulty',
  'q_next_step_unclear',
  'q_time_blindness',
  'q_easy_distraction',
  'q_forgetfulness',
];

function status(ctx) {
  return json({ onboarding_completed: ctx.user.onboarding_completed });
}

function readSurvey(ctx) {
  const survey = ctx.store.surveys.get(ctx.user.id);
  return json(survey ?? null);
}

function submitSurvey(ctx) {
  const { body, store, user } = ctx;
  const raw = body.answers ?? {};
  if (typeof raw !== 'object' || Array.isArray(raw) || raw === null)
    throw validationError('answers', 'Expected an object', 'dict_type');
  const answers = {};
  for (const key of QUESTIONS) {
    const value = raw[key] ?? null;
    if (value !== null && (!Number.isInteger(value) || value < 0 || value > 3)) {
      throw validationError(`answers.${key}`, 'Expected null or an integer from 0 to 3', 'int_range');
    }
    answers[key] = value;
  }
  const previous = store.surveys.get(user.id);
  const survey = {
    id: previous?.id ?? newId('srv'),
    answers,
    notification_enabled: body.notification_enabled === true,
    completed_demo: body.completed_demo === true,
    updated_at: nowIso(store),
  };
  store.surveys.set(user.id, survey);
  return json({ id: survey.id });
}

function complete(ctx) {
  const { body, store, user } = ctx;
  if (body.skipped !== true) {
    const survey = store.surveys.get(user.id);
    if (typeof body.survey_id !== 'string' || !survey || survey.id !== body.survey_id) {
      throw new HttpError(404, 'survey_not_found');
    }
  }
  user.onboarding_completed = true;
  return noContent();
}

function decomposeTask(ctx) {
  const title = ctx.body.title;
  if (typeof title !== 'string' || title.trim() === '')
    throw validationError('title', 'Title must not be empty', 'string_too_short');
  const steps = breakDown(title).map((s, i) => ({ id: `demo_${i + 1}`, order: i, is_completed: false, ...s }));
  return json({ task: { id: newId('demo'), title: title.trim(), status: 'draft', steps, mva_step_id: steps[0].id } });
}

export function onboardingRoutes() {
  return [
    compileRoute('GET', '/onboarding/status', status),
    compileRoute('GET', '/onboarding/survey', readSurvey),
    compileRoute('POST', '/onboarding/survey', submitSurvey),
    compileRoute('POST', '/onboarding/complete', complete),
    compileRoute('POST', '/onboarding/task-decompose', decomposeTask),
  ];
}
