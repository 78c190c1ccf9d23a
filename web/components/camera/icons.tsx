export { CameraOff, MicOff } from "lucide-react";
