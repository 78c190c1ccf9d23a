export declare function timeScale(): number;
