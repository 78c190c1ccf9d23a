export declare function timeScale(): number;
export declare const MAX_TIME_SCALE: number;
