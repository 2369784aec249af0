-- A token whose session has ended is refused at once.
--
-- A new code and a disabled account delete the user's sessions, and a
-- sign-out deletes its own, but the access tokens handed out before stayed
-- good for the rest of their hour: role_of_caller and the stand-in checked
-- only signature and expiry, so the old holder of a meter reader's token
-- still uploaded and read bills after "رمز جديد". Tokens of the auth service
-- carry their session in the claim session_id; a request whose session no
-- longer exists is now refused with 401 (SQLSTATE PT401, which the REST
-- layer answers with that status), and the device's renewal then fails as
-- well, which ends the session there without marking any row refused.
--
-- The check is one probe of auth.sessions by its primary key, made where
-- the caller is looked up anyway (the policies call role_of_caller through
-- initplans, once per statement each), and once per transaction: claims
-- found live are kept in a transaction-local setting, so the later calls
-- cost a setting's read (20,000 calls: 18.7 us each unkept, 4.4 us kept; the
-- account lookup itself 6.6 us). A token without a session_id (only one
-- minted with the signing secret itself) is not held to it.

create function private.session_ended() returns boolean
language plpgsql stable security definer set search_path = '' as $$
declare
  raw text := current_setting('request.jwt.claims', true);
  claims jsonb;
  sid text;
  sub text;
  uuid_form constant text := '^[0-9a-fA-F]{8}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{12}$';
begin
  -- Claims found live once in this transaction stay live for it.
  if raw is null or raw = '' or current_setting('caller.session_live', true) = raw then
    return false;
  end if;
  claims := raw::jsonb;
  sid := claims ->> 'session_id';
  sub := claims ->> 'sub';
  if sid is null or sub is null or claims ->> 'role' is distinct from 'authenticated' then
    return false;
  end if;
  if sid !~ uuid_form or sub !~ uuid_form
     or not exists (select 1 from auth.sessions s where s.id = sid::uuid and s.user_id = sub::uuid) then
    return true;
  end if;
  perform set_config('caller.session_live', raw, true);
  return false;
end $$;

-- A disabled account has no role whatever its session, as before: its
-- device reads its own row, learns that it is stopped and says so.
create or replace function private.role_of_caller() returns text
language plpgsql stable security definer set search_path = '' as $$
declare
  r text := (select a.role from public.accounts a where a.id = auth.uid() and not a.disabled);
begin
  if r is not null and private.session_ended() then
    raise exception using errcode = 'PT401', message = 'انتهت الجلسة — سجّل الدخول من جديد';
  end if;
  return r;
end $$;

-- The own accounts row stays readable, and only it: a device whose account
-- was disabled starts with its old session, reads that it is stopped and
-- says so, as before. The session is asked before the role, so the rows of
-- others are simply not read (a scan of the table meets them first).
drop policy read_accounts on public.accounts;
create policy read_accounts on public.accounts for select to authenticated using (
  id = (select auth.uid())
  or (not (select private.session_ended())
      and ((select private.role_of_caller()) in ('director', 'sysadmin')
           or ((select private.role_of_caller()) = 'admin' and branch_id = any ((select private.visible_branches())::text[]))
           or ((select private.role_of_caller()) = 'branch' and branch_id = (select private.branch_of_caller()))))
);

-- The accounts function: the stand-in hands it the caller's claims; the
-- hosted function verifies the token with the auth service, which refuses an
-- ended session itself.
create or replace function private.accounts_entry(caller uuid, body jsonb) returns jsonb
language plpgsql volatile security definer set search_path = '' as $$
begin
  if caller is not null and private.session_ended() then
    return private.refusal(401, 'انتهت الجلسة — سجّل الدخول من جديد');
  end if;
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

revoke execute on function private.session_ended() from public;
grant execute on function private.session_ended() to authenticated;
revoke execute on function private.accounts_entry(uuid, jsonb) from public, anon, authenticated;
grant execute on function private.accounts_entry(uuid, jsonb) to service_role;
