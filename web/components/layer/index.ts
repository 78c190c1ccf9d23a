export { DialogLayer, type DialogLayerProps } from "./DialogLayer";
export { PopoverLayer, type PopoverLayerProps } from "./PopoverLayer";
export {
  MenuLayer,
  MenuItem,
  MenuGroup,
  MenuLabel,
  MenuSeparator,
  MenuRadioGroup,
  MenuRadioItem,
  type MenuLayerProps,
} from "./MenuLayer";
export { LAYER_ACTION_ATTRIBUTE, LAYER_ATTRIBUTE, topLayer, onLayersChange } from "./stack";
export { Select, type SelectOption, type SelectProps } from "./SelectLayer";
export { layerTrigger, LAYER_ID_ATTRIBUTE, LAYER_TRIGGER_ATTRIBUTE, type LayerId } from "./registry";
export { Listbox, ListboxOption } from "./Listbox";
export { TooltipLayer, type TooltipLayerProps } from "./TooltipLayer";
