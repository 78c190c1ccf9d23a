// The sign-in pages against the development cloud service: registration with a verification mail,
// verification, sign-in, a guarded page and sign-out; a password reset; an Apple failure that comes
// back to the sign-in page.
import assert from "node:assert/strict";
import { newLoopbackContext } from "./browser.mjs";
import { nativeStandInScript } from "./nativeStandIn.mjs";
import { scaled } from "../timeScale.mjs";

async function control(cloud, method, path, body) {
  const res = await fetch(`${cloud}/__control${path}`, {
    method,
    headers: { "content-type": "application/json", "X-Norvanta-Control": "1" },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  if (!res.ok) throw new Error(`control ${method} ${path}: ${res.status} ${await res.text()}`);
  return res.status === 204 ? null : res.json();
}

async function mailFor(cloud, email, kind) {
  const { messages } = await control(cloud, "GET", "/outbox");
  const mail = messages.filter((m) => m.to === email && m.kind === kind).at(-1);
  assert.ok(mail, `a ${kind} mail for ${email}`);
  return mail;
}

async function openPage(browser, { standIn = true } = {}) {
  const context = await newLoopbackContext(browser);
  if (standIn) await context.addInitScript(nativeStandInScript());
  const page = await context.newPage();
  const errors = [];
  page.on("pageerror", (e) => errors.push(e));
  return { context, page, errors };
}

const uniqueEmail = (tag) => `${tag}-${Date.now()}-${Math.floor(Math.random() * 1e6)}@example.test`;
const pathOf = (page) => new URL(page.url()).pathname;

/** Waits until React has taken over the element (the exported page is hydrated). */
async function hydrated(page, testId) {
  await page.waitForFunction(
    (id) => {
      const el = document.querySelector(`[data-testid="${id}"]`);
      return Boolean(el) && Object.keys(el).some((k) => k.startsWith("__reactProps"));
    },
    testId,
    { timeout: scaled(15000) },
  );
}

async function signIn(page, email, password) {
  await hydrated(page, "login-submit");
  await page.locator("#login-email").fill(email);
  await page.locator("#login-password").fill(password);
  await page.getByTestId("login-submit").click();
}

export const tests = [
  {
    name: "register, verify the address, sign in, open a guarded page and sign out",
    needsCloud: true,
    async run({ browser, site, cloud }) {
      const { context, page, errors } = await openPage(browser);
      const email = uniqueEmail("verify");
      const password = "steady-start-7";
      await control(cloud, "POST", "/config", { email_verification: "required" });
      try {
        await page.goto(`${site}/register/`);
        await hydrated(page, "register-submit");
        await page.locator("#register-name").fill("Verify Person");
        await page.locator("#register-email").fill(email);
        await page.locator("#register-password").fill(password);
        await page.locator("#register-confirm").fill(password);
        await page.getByTestId("register-submit").click();
        await page.getByTestId("register-notice").waitFor({ timeout: scaled(15000) });
        assert.equal(
          await page.getByTestId("register-continue").count(),
          0,
          "no continue button while verification is required",
        );

        // Not verified yet: the service refuses the sign-in and the page says why.
        await page.getByTestId("register-back-to-login").click();
        await page.waitForURL((url) => url.pathname === "/login");
        await signIn(page, email, password);
        await page
          .locator("[data-variant=destructive]")
          .filter({ hasText: "This account is not available right now." })
          .waitFor({ timeout: scaled(15000) });
        const record = JSON.parse(await page.evaluate(() => localStorage.getItem("norvanta:last-auth-debug")));
        assert.equal(record.flow, "email_login");
        assert.equal(record.messageKey, "user_not_active");
        assert.equal(record.apiStatus, 403);
        assert.ok(!JSON.stringify(record).includes(password), "the record holds no password");

        const mail = await mailFor(cloud, email, "verify_email");
        await page.goto(`${site}${mail.link}`);
        await page.getByTestId("verify-success").waitFor({ timeout: scaled(15000) });
        assert.ok((await page.getByTestId("verify-success").textContent()).includes(email));
        await page.getByTestId("verify-start-using").click();
        await page.waitForURL((url) => url.pathname === "/login");

        // A used link says so.
        await page.goto(`${site}${mail.link}`);
        await page
          .getByTestId("verify-error-text")
          .filter({ hasText: "already been used" })
          .waitFor({ timeout: scaled(15000) });

        await page.goto(`${site}/login/`);
        await signIn(page, email, password);
        // A new account has not finished onboarding.
        await page.waitForURL((url) => url.pathname === "/onboarding", { timeout: scaled(15000) });

        await page.goto(`${site}/today/`);
        await page.waitForURL((url) => url.pathname === "/today");
        await page
          .locator("#login-email")
          .waitFor({ state: "detached", timeout: scaled(15000) })
          .catch(() => {});
        await page.waitForTimeout(500);
        assert.equal(pathOf(page), "/today");
        assert.equal(await page.locator("#login-email").count(), 0);

        // Sign out with the session's own request, then the guarded page sends the visitor away.
        const status = await page.evaluate(async (api) => {
          const csrf =
            document.cookie
              .split("; ")
              .find((c) => c.startsWith("zolmet_csrf="))
              ?.split("=")[1] ?? "";
          const res = await fetch(`${api}/api/v1/auth/logout`, {
            method: "POST",
            credentials: "include",
            headers: { "X-CSRF-Token": csrf },
          });
          return res.status;
        }, cloud);
        assert.equal(status, 204);
        // The guard sends the visitor on while the page loads: the navigation is not waited for.
        await page.goto(`${site}/today/`, { waitUntil: "commit" });
        await page.waitForURL((url) => url.pathname === "/login", { timeout: scaled(15000) });
        assert.equal(new URL(page.url()).search, "", "the guard adds no next");
        assert.deepEqual(errors, []);
      } finally {
        await control(cloud, "POST", "/config", { email_verification: "off" });
        await context.close();
      }
    },
  },
  {
    name: "reset a forgotten password and sign in with the new one",
    needsCloud: true,
    async run({ browser, site, cloud }) {
      const { context, page, errors } = await openPage(browser);
      const email = uniqueEmail("reset");
      try {
        const seeded = await control(cloud, "POST", "/seed", {
          users: [{ email, password: "old-password-1", display_name: "Reset Person" }],
        });
        assert.ok(seeded);
        await page.goto(`${site}/forgot-password/`);
        await hydrated(page, "forgot-submit");
        await page.locator("#forgot-email").fill(email);
        await page.getByTestId("forgot-submit").click();
        await page.getByTestId("forgot-sent").waitFor({ timeout: scaled(15000) });

        const mail = await mailFor(cloud, email, "reset_password");
        await page.goto(`${site}${mail.link}`);
        await page
          .getByTestId("reset-account")
          .filter({ hasText: email })
          .waitFor({ timeout: scaled(15000) });
        await hydrated(page, "reset-submit");
        await page.locator("#reset-password").fill("newpassword");
        await page.locator("#reset-confirm").fill("newpassword");
        await page.getByTestId("reset-submit").click();
        assert.equal(await page.getByTestId("reset-inline-error").textContent(), "The password needs at least 1 digit");
        await page.locator("#reset-password").fill("new-password-2");
        await page.locator("#reset-confirm").fill("new-password-2");
        await page.getByTestId("reset-submit").click();
        await page.getByTestId("reset-success").waitFor({ timeout: scaled(15000) });

        await page.goto(`${site}${mail.link}`);
        await page
          .getByTestId("reset-error-text")
          .filter({ hasText: "This link has already been used" })
          .waitFor({ timeout: scaled(15000) });

        await page.goto(`${site}/login/?next=%2Ftasks`);
        await signIn(page, email, "new-password-2");
        await page.waitForURL((url) => url.pathname === "/tasks", { timeout: scaled(15000) });
        assert.deepEqual(errors, []);
      } finally {
        await context.close();
      }
    },
  },
  {
    name: "a cancelled Apple attempt comes back to the sign-in page as one message",
    needsCloud: true,
    async run({ browser, site, cloud }) {
      const { context, page, errors } = await openPage(browser, { standIn: false });
      await control(cloud, "POST", "/third-party", { provider: "apple", error: "cancelled" });
      try {
        await page.goto(`${site}/login/?next=%2Ftoday`);
        await hydrated(page, "apple-sign-in");
        await page.getByTestId("apple-sign-in").click();
        await page
          .locator("[data-variant=destructive]")
          .filter({ hasText: "Apple sign-in was cancelled." })
          .waitFor({ timeout: scaled(15000) });
        await page.waitForURL((url) => url.pathname === "/login" && url.search === "?next=%2Ftoday");
        assert.equal(await page.locator("[data-variant=destructive]").count(), 1);
        assert.deepEqual(errors, []);
      } finally {
        await control(cloud, "POST", "/third-party", { provider: "apple" });
        await context.close();
      }
    },
  },
];
