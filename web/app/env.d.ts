declare const __NORVANTA_API_BASE_URL__: string;
declare const __NORVANTA_DEV__: string;
declare const __NORVANTA_LOCAL_AGENT_DEBUG__: string;
declare const __NORVANTA_SENTRY_DSN__: string;
declare const __NORVANTA_SENTRY_TRACES_SAMPLE_RATE__: string;
