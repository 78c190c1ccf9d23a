// Whether the build turns on the local agent's debug sections.
export const LOCAL_AGENT_DEBUG_ENABLED: boolean = __NORVANTA_LOCAL_AGENT_DEBUG__ === "true";
