export declare const NEXT_INTENT_MS: number;
