import { BrandLogo, PrimaryButton } from "@/components/ui/pieces";

// The landing card; its texts are fixed in the page, not taken from the catalogs.
export default function WelcomePage() {
  return (
    <main className="flex min-h-screen items-center justify-center bg-amber-50 p-6 dark:bg-stone-950">
      <div className="w-full max-w-sm space-y-6 rounded-3xl bg-white p-8 text-center shadow-xl dark:bg-stone-900">
        <div className="flex justify-center">
          <BrandLogo size="lg" />
        </div>
        <p className="text-sm font-medium text-amber-700 dark:text-amber-300">Norvanta</p>
        <h1 className="text-2xl font-semibold">澄序 Norvanta</h1>
        <p className="text-sm text-stone-600 dark:text-stone-300">帮助你把脑子里的事，快速变成当下可执行的下一步。</p>
        <a href="/onboarding" className="block">
          <PrimaryButton type="button">进入应用</PrimaryButton>
        </a>
        <a href="/login" className="block text-sm text-amber-700 hover:underline dark:text-amber-300">
          已有账号，前往登录
        </a>
        <div className="flex justify-center gap-4 text-xs text-stone-500">
          <a href="/privacy" className="hover:underline">
            隐私政策
          </a>
          <a href="/terms" className="hover:underline">
            服务条款
          </a>
        </div>
      </div>
    </main>
  );
}
