import { useEffect, useRef, useState } from "react";
import {
  Building,
  Coffee,
  Heart,
  HeartHandshake,
  MapPin,
  MessageCircle,
  Phone,
  Trees,
  Wind,
  type LucideIcon,
} from "lucide-react";
import { useTranslations } from "use-intl";
import { crisisApi } from "@/api/operations/onboarding";
import {
  fallbackCrisisResources,
  hotlineTarget,
  iconNameFor,
  institutionTarget,
  readCrisisResources,
  type CrisisPageResources,
  type CrisisResourceItem,
  type IconName,
  type ResourceKind,
} from "./resources";

const ICONS: Record<IconName, LucideIcon> = {
  phone: Phone,
  "map-pin": MapPin,
  "message-circle": MessageCircle,
  wind: Wind,
  coffee: Coffee,
  trees: Trees,
  heart: Heart,
  building: Building,
};

function ItemIcon({ item, kind }: { item: CrisisResourceItem; kind: ResourceKind }) {
  const Icon = ICONS[iconNameFor(item, kind)];
  return <Icon className="h-5 w-5 shrink-0" aria-hidden="true" data-icon={iconNameFor(item, kind)} />;
}

/** Records a press without delaying what it leads to; a failure is of no concern to the visitor. */
function logAccess(kind: ResourceKind): void {
  crisisApi.logAccess(kind).catch(() => undefined);
}

export default function CrisisPage() {
  const t = useTranslations("CrisisPage");
  const tRef = useRef(t);
  tRef.current = t;
  const [resources, setResources] = useState<CrisisPageResources | undefined>(undefined);

  useEffect(() => {
    let live = true;
    crisisApi
      .getResources()
      .then(readCrisisResources)
      .catch((err) => {
        console.error("Failed to fetch crisis resources:", err);
        return fallbackCrisisResources((key) => tRef.current(`fallback.${key}`));
      })
      .then((value) => {
        if (live) setResources(value);
      });
    return () => {
      live = false;
    };
  }, []);

  if (!resources) {
    return (
      <main
        className="flex min-h-screen flex-col items-center justify-center gap-3 bg-rose-50 dark:bg-stone-950"
        role="status"
      >
        <div className="h-8 w-8 animate-spin rounded-full border-4 border-rose-400 border-t-transparent" />
        <p className="text-sm text-stone-600 dark:text-stone-300">{t("loading")}</p>
      </main>
    );
  }

  function pressHotline(item: CrisisResourceItem) {
    logAccess("hotline");
    const target = hotlineTarget(item.contact);
    if (target) window.location.href = target;
  }

  function pressInstitution(item: CrisisResourceItem) {
    logAccess("institution");
    const target = institutionTarget(item.contact);
    if (target) window.open(target, "_blank", "noopener,noreferrer");
  }

  return (
    <main className="flex min-h-screen items-start justify-center bg-gradient-to-b from-rose-50 to-amber-50 px-4 py-10 sm:items-center dark:from-stone-950 dark:to-stone-900">
      <div
        className="w-full max-w-lg space-y-6 rounded-3xl bg-white/90 p-6 shadow-xl sm:p-8 dark:bg-stone-900/90"
        data-testid="crisis-card"
      >
        <div className="flex flex-col items-center gap-3 text-center">
          <span className="flex h-16 w-16 items-center justify-center rounded-full bg-rose-100 text-rose-500 dark:bg-rose-900/40">
            <HeartHandshake className="h-8 w-8" aria-hidden="true" />
          </span>
          <h1 className="text-2xl font-semibold text-stone-900 dark:text-stone-50">{t("heading")}</h1>
        </div>
        {resources.disclaimer ? (
          <p
            className="rounded-2xl border border-amber-200 bg-amber-50 p-4 text-sm leading-relaxed text-amber-900 dark:border-amber-800 dark:bg-amber-900/30 dark:text-amber-100"
            data-testid="crisis-disclaimer"
          >
            {resources.disclaimer}
          </p>
        ) : null}
        <div className="space-y-3">
          {resources.hotlines?.map((item, i) => (
            <button
              key={`h${i}`}
              type="button"
              onClick={() => pressHotline(item)}
              data-testid="crisis-hotline"
              className="flex w-full items-center justify-center gap-2 rounded-2xl bg-rose-600 px-4 py-3 text-sm font-semibold text-white shadow hover:bg-rose-700"
            >
              <ItemIcon item={item} kind="hotline" />
              <span>{`${item.name} (${item.contact ?? ""})`}</span>
            </button>
          ))}
          {resources.institutions?.map((item, i) => (
            <button
              key={`i${i}`}
              type="button"
              onClick={() => pressInstitution(item)}
              data-testid="crisis-institution"
              className="flex w-full items-center justify-center gap-2 rounded-2xl border border-rose-200 bg-white px-4 py-3 text-sm font-medium text-rose-700 hover:bg-rose-50 dark:border-rose-800 dark:bg-stone-900 dark:text-rose-200"
            >
              <ItemIcon item={item} kind="institution" />
              <span>{item.name}</span>
            </button>
          ))}
        </div>
        <hr className="border-stone-200 dark:border-stone-700" />
        <h2 className="text-center text-base font-semibold text-stone-800 dark:text-stone-100">{t("smallThings")}</h2>
        <div className="grid grid-cols-2 gap-3">
          {resources.self_help_tips?.map((item, i) => (
            <button
              key={`t${i}`}
              type="button"
              onClick={() => logAccess("self_help")}
              data-testid="crisis-tip"
              className="flex flex-col items-center gap-2 rounded-2xl bg-amber-50 p-4 text-center text-sm text-stone-700 hover:bg-amber-100 dark:bg-stone-800 dark:text-stone-200"
            >
              <span className="text-amber-600 dark:text-amber-300">
                <ItemIcon item={item} kind="self_help" />
              </span>
              <span>{item.name}</span>
            </button>
          ))}
        </div>
        <div className="text-center">
          <a href="/today" className="text-sm text-stone-500 underline-offset-4 hover:underline dark:text-stone-400">
            {t("imOkay")}
          </a>
        </div>
      </div>
    </main>
  );
}
