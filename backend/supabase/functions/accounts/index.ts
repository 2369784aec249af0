// The hosted function "accounts": a thin wrapper. It verifies who calls,
// then hands the caller and the body to the SQL entry, which holds the whole
// logic (the local stand-in calls the same entry). Secrets come from the
// function's environment and are set for the one transaction only.
import { createClient } from "npm:@supabase/supabase-js@2.45.4";
import postgres from "npm:postgres@3.4.4";

const cors = {
  "Access-Control-Allow-Origin": "*",
  "Access-Control-Allow-Headers": "authorization, x-client-info, apikey, content-type",
  "Access-Control-Allow-Methods": "POST, OPTIONS",
};

function reply(status: number, body: unknown): Response {
  return new Response(JSON.stringify(body), {
    status,
    headers: { ...cors, "Content-Type": "application/json" },
  });
}

const dbUrl = Deno.env.get("SUPABASE_DB_URL") ?? "";
const signinDomain = Deno.env.get("SIGNIN_DOMAIN") ?? "";
const codesKey = Deno.env.get("CODES_KEY") ?? "";
const auth = createClient(
  Deno.env.get("SUPABASE_URL") ?? "",
  Deno.env.get("SUPABASE_SERVICE_ROLE_KEY") ?? "",
  { auth: { persistSession: false, autoRefreshToken: false } },
);
const sql = postgres(dbUrl, { prepare: false, max: 2 });

// Reads the role claim of a token without trusting it: it only tells a
// user's token (verified below) from the project's public key, which may not
// even be a JWT and makes the request anonymous.
function claimedRole(token: string): string {
  try {
    const part = token.split(".")[1] ?? "";
    const text = atob(part.replace(/-/g, "+").replace(/_/g, "/"));
    return String(JSON.parse(text).role ?? "");
  } catch {
    return "";
  }
}

// Text the database cannot store (a NUL, an unpaired surrogate) is refused
// here: the database's refusal would repeat the body's start in its log.
const unstorable = /\u0000|[\ud800-\udbff](?![\udc00-\udfff])|(?<![\ud800-\udbff])[\udc00-\udfff]/;
function storable(value: unknown): boolean {
  if (typeof value === "string") return !unstorable.test(value);
  if (Array.isArray(value)) return value.every(storable);
  if (value !== null && typeof value === "object") {
    return Object.entries(value).every(([k, v]) => !unstorable.test(k) && storable(v));
  }
  return true;
}

Deno.serve(async (req) => {
  if (req.method === "OPTIONS") return new Response(null, { headers: cors });
  if (req.method !== "POST") return reply(405, { error: "طلب غير صالح" });

  let body: unknown;
  try {
    body = await req.json();
  } catch {
    return reply(400, { error: "طلب غير صالح" });
  }
  if (body === null || typeof body !== "object" || Array.isArray(body) || !storable(body)) {
    return reply(400, { error: "طلب غير صالح" });
  }

  const header = req.headers.get("Authorization") ?? "";
  const token = header.startsWith("Bearer ") ? header.slice(7) : "";
  // Anonymous callers reach only the bootstrap action; everything else
  // needs a user the auth service vouches for.
  let caller: string | null = null;
  if (token && claimedRole(token) === "authenticated") {
    const { data, error } = await auth.auth.getUser(token);
    if (error || !data?.user) {
      return reply(401, { error: "انتهت جلسة الدخول — سجّل الدخول من جديد" });
    }
    caller = data.user.id;
  }

  try {
    const result = await sql.begin(async (tx) => {
      await tx`set local role service_role`;
      await tx`select set_config('app.signin_domain', ${signinDomain}, true),
                      set_config('app.codes_key', ${codesKey}, true)`;
      // The body as a JSON value: a text would be written once more as
      // JSON for the jsonb parameter and arrive as one JSON string.
      const rows = await tx`select private.accounts_entry(${caller}::uuid, ${tx.json(body as Record<string, unknown>)}) as r`;
      return rows[0].r as { status: number; body: unknown };
    });
    return reply(result.status, result.body);
  } catch (e) {
    // the message may quote the request, which can hold a code: log the kind only
    console.error("accounts failed:", (e as { code?: string }).code ?? "unknown");
    return reply(500, { error: "تعذّر تنفيذ الطلب على الخادم" });
  }
});
