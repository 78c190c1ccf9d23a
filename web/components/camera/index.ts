export { useCameraStream, type CameraState } from "./useCameraStream";
export { captureFrameFromVideo, frameSize, type CapturedFrame, type FrameEncoding } from "./frame";
export { CameraOff, MicOff } from "./icons";
