-- A bootstrap against a system that already has an administrator is refused
-- at once, and no accounts action waits long for a lock.
--
-- The bootstrap took a table lock on public.accounts before asking whether an
-- administrator exists, so behind any open transaction that had written to
-- accounts (a sign-in, another device's action, a session left idle in a
-- transaction) the refusal waited as long as that transaction did. The answer
-- needs no lock: once an administrator exists there can never again be a
-- first one. When there is none yet, the action still serialises under its
-- lock and checks again, as before. Any lock an action waits for is bounded;
-- past the bound the caller hears that the server is busy.

create or replace function private.accounts_entry(caller uuid, body jsonb) returns jsonb
language plpgsql volatile security definer set search_path = '' as $$
begin
  if caller is null and jsonb_typeof(body) = 'object' and body->>'action' = 'bootstrap'
     and exists (select 1 from public.accounts where role = 'admin') then
    return private.refusal(409, 'النظام مهيّأ مسبقاً — يوجد حساب أدمن');
  end if;
  perform set_config('lock_timeout', '5s', true);
  return private.accounts_action(caller, body);
exception
  when raise_exception then
    return private.refusal(500, sqlerrm);
  when unique_violation then
    -- two requests made the same account at once; the other one won
    return private.refusal(409, 'تعذّر إنشاء الحساب — أعد المحاولة');
  when lock_not_available then
    return private.refusal(503, 'الخادم مشغول — أعد المحاولة بعد قليل');
end $$;

revoke execute on function private.accounts_entry(uuid, jsonb) from public, anon, authenticated;
grant execute on function private.accounts_entry(uuid, jsonb) to service_role;
