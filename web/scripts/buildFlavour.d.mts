export declare const PRODUCTION_API_ORIGIN: string;
export declare const LOCAL_DEVELOPMENT_API_ORIGIN: string;
export declare function isFlagSet(value: unknown): boolean;
export declare function buildFlavour(env: Record<string, string | undefined>): { development: boolean; apiBaseUrl: string };
