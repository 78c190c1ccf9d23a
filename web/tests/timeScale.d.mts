export declare function timeScale(): number;
export declare const MAX_TIME_SCALE: number;
export declare function scaled(ms: number): number;
