-- The account administration behind the hosted function "accounts". The
-- whole logic is here, in one entry that takes the verified caller (null for
-- an anonymous request) and the request body and answers
-- {"status": <HTTP status>, "body": <reply>}. The edge function on a hosted
-- project and the local stand-in both call it with the service role; nobody
-- else may, since the caller is an argument.
--
-- Sign-in accounts are auth users whose e-mail is the lower-case user name,
-- "@" and the sign-in domain, with the code as the password (bcrypt). The
-- auth user, the accounts row and the kept code are written in one
-- transaction.

-- Sign-in domain: the setting app.signin_domain of the calling transaction,
-- else the row "signin_domain" of private.config.
create function private.signin_domain() returns text
language sql stable security definer set search_path = '' as $$
  select coalesce(nullif(current_setting('app.signin_domain', true), ''),
                  (select nullif(value, '') from private.config where key = 'signin_domain'))
$$;

-- Uniform random whole number below n, from the cryptographic generator.
create function private.random_below(n bigint) returns bigint
language sql volatile set search_path = '' as $$
  select ((('x' || encode(extensions.gen_random_bytes(7), 'hex'))::bit(56)::bigint) % n)
$$;

create function private.new_code() returns text
language sql volatile set search_path = '' as $$
  select lpad(private.random_below(100000000)::text, 8, '0')
$$;

create function private.reply(status integer, body jsonb) returns jsonb
language sql immutable set search_path = '' as $$
  select jsonb_build_object('status', status, 'body', body)
$$;

create function private.refusal(status integer, message text) returns jsonb
language sql immutable set search_path = '' as $$
  select jsonb_build_object('status', status, 'body', jsonb_build_object('error', message))
$$;

-- Ends the sessions of an auth user (a new code or a disabled account). The
-- session tables are looked up, so the same code runs on the real auth schema
-- and on a minimal one.
create function private.end_sessions(account uuid) returns void
language plpgsql volatile security definer set search_path = '' as $$
begin
  if to_regclass('auth.sessions') is not null then
    execute 'delete from auth.sessions where user_id::text = $1' using account::text;
  end if;
  if to_regclass('auth.refresh_tokens') is not null then
    execute 'delete from auth.refresh_tokens where user_id::text = $1' using account::text;
  end if;
end $$;

create function private.set_password(account uuid, code text) returns void
language plpgsql volatile security definer set search_path = '' as $$
begin
  update auth.users set encrypted_password = extensions.crypt(code, extensions.gen_salt('bf', 10)), updated_at = now()
   where id = account;
  perform private.end_sessions(account);
  perform private.keep_code(account, code);
end $$;

-- Creates the auth user and the accounts row; returns the credentials.
-- User names are two letters of the role and six random digits.
create function private.create_account(role text, branch text, gov text, reader text) returns jsonb
language plpgsql volatile security definer set search_path = '' as $$
declare
  domain text := private.signin_domain();
  letters text := case role when 'admin' then 'AD' when 'director' then 'DR' when 'sysadmin' then 'SA'
                            when 'branch' then 'BR' when 'reader' then 'RD' when 'auditor' then 'AU'
                            when 'booker' then 'BK' end;
  uid uuid := gen_random_uuid();
  v_name text;
  v_email text;
  code text := private.new_code();
  tries integer := 0;
begin
  if domain is null then
    raise exception using errcode = 'P0001', message = 'نطاق الدخول غير مضبوط في إعداد الخادم';
  end if;
  loop
    v_name := letters || lpad(private.random_below(1000000)::text, 6, '0');
    v_email := lower(v_name) || '@' || domain;
    exit when not exists (select 1 from public.accounts a where a.username = v_name)
          and not exists (select 1 from auth.users u where lower(u.email) = v_email);
    tries := tries + 1;
    if tries > 50 then
      raise exception using errcode = 'P0001', message = 'تعذّر توليد اسم مستخدم — أعد المحاولة';
    end if;
  end loop;

  insert into auth.users (instance_id, id, aud, role, email, encrypted_password, email_confirmed_at,
                          raw_app_meta_data, raw_user_meta_data, created_at, updated_at,
                          confirmation_token, recovery_token, email_change_token_new, email_change)
  values ('00000000-0000-0000-0000-000000000000', uid, 'authenticated', 'authenticated', v_email,
          extensions.crypt(code, extensions.gen_salt('bf', 10)), now(),
          jsonb_build_object('provider', 'email', 'providers', jsonb_build_array('email')),
          jsonb_build_object('username', v_name), now(), now(), '', '', '', '');
  if to_regclass('auth.identities') is not null then
    execute 'insert into auth.identities (id, provider_id, user_id, identity_data, provider, created_at, updated_at)
             values (gen_random_uuid(), $1, $2, $3, ''email'', now(), now())'
      using uid::text, uid, jsonb_build_object('sub', uid::text, 'email', v_email, 'email_verified', true);
  end if;
  insert into public.accounts (id, username, role, branch_id, governorate, reader_id)
  values (uid, v_name, role, branch, coalesce(gov, ''), reader);
  perform private.keep_code(uid, code);
  return jsonb_build_object('id', uid, 'username', v_name, 'code', code);
end $$;

-- May the caller manage (new code, disable, rename) the target account?
-- An admin manages its governorate's branch-side accounts, the director the
-- management accounts, a branch its own reader, auditor and booker accounts,
-- and the program administrator every account but the director's.
create function private.manages_account(me public.accounts, target public.accounts) returns boolean
language sql stable security definer set search_path = '' as $$
  select case me.role
    when 'sysadmin' then target.role <> 'director'
    when 'director' then target.role in ('admin', 'sysadmin')
    when 'admin' then target.role in ('branch', 'reader', 'auditor', 'booker')
                      and coalesce((select b.governorate from public.branches b where b.id = target.branch_id), '') = me.governorate
    when 'branch' then target.role in ('reader', 'auditor', 'booker') and target.branch_id = me.branch_id
    else false
  end
$$;

create function private.accounts_action(caller uuid, body jsonb) returns jsonb
language plpgsql volatile security definer set search_path = '' as $$
declare
  action text;
  me public.accounts;
  target public.accounts;
  target_id uuid;
  creds jsonb;
  v_branch text;
  v_name text;
  v_gov text;
  n integer;
  ids uuid[];
  a uuid;
begin
  if body is null or jsonb_typeof(body) <> 'object' or jsonb_typeof(body->'action') is distinct from 'string' then
    return private.refusal(400, 'طلب غير صالح');
  end if;
  action := body->>'action';

  if caller is null then
    if action <> 'bootstrap' then
      return private.refusal(401, 'سجّل الدخول أولاً');
    end if;
    -- The first administrator, created without a session: one at a time,
    -- and never once any administrator exists.
    lock table public.accounts in share row exclusive mode;
    if exists (select 1 from public.accounts where role = 'admin') then
      return private.refusal(409, 'النظام مهيّأ مسبقاً — يوجد حساب أدمن');
    end if;
    -- the first department's governorate: the request's, else the server's
    -- configured one, else none
    v_gov := coalesce(nullif(btrim(coalesce(body->>'governorate', '')), ''),
                      (select btrim(c.value) from private.config c where c.key = 'bootstrap_governorate'), '');
    creds := private.create_account('admin', null, v_gov, null);
    return private.reply(200, creds - 'id');
  end if;

  select * into me from public.accounts where id = caller;
  if not found then
    return private.refusal(403, 'الحساب غير موجود');
  end if;
  if me.disabled then
    return private.refusal(403, 'هذا الحساب موقوف — راجع الدائرة');
  end if;

  if action = 'bootstrap' then
    return private.refusal(409, 'النظام مهيّأ مسبقاً — يوجد حساب أدمن');

  elsif action = 'create_department' then
    if me.role <> 'director' then
      return private.refusal(403, 'لا تملك صلاحية هذا الإجراء');
    end if;
    v_gov := btrim(coalesce(body->>'governorate', ''));
    if v_gov = '' then
      return private.refusal(400, 'اختر المحافظة');
    end if;
    perform pg_advisory_xact_lock(hashtext('accounts:department:' || v_gov));
    if exists (select 1 from public.accounts where role = 'admin' and governorate = v_gov) then
      return private.refusal(409, 'لهذه المحافظة حساب قسم مبيعات مسبقاً');
    end if;
    return private.reply(200, private.create_account('admin', null, v_gov, null) - 'id');

  elsif action = 'create_branch' then
    if me.role <> 'admin' then
      return private.refusal(403, 'لا تملك صلاحية هذا الإجراء');
    end if;
    v_name := btrim(coalesce(body->>'name', ''));
    if v_name = '' then
      return private.refusal(400, 'اكتب اسم الفرع');
    end if;
    perform pg_advisory_xact_lock(hashtext('accounts:branch:' || me.governorate));
    if exists (select 1 from public.branches where governorate = me.governorate and name = v_name) then
      return private.refusal(409, 'يوجد فرع بهذا الاسم');
    end if;
    insert into public.branches (name, governorate) values (v_name, me.governorate) returning id into v_branch;
    return private.reply(200, private.create_account('branch', v_branch, '', null) - 'id');

  elsif action = 'rename_branch' then
    v_name := btrim(coalesce(body->>'name', ''));
    if v_name = '' then
      return private.refusal(400, 'اكتب اسم الفرع');
    end if;
    begin
      target_id := (body->>'account_id')::uuid;
    exception when others then
      return private.refusal(400, 'الحساب غير موجود');
    end;
    select * into target from public.accounts where id = target_id;
    if not found then
      return private.refusal(404, 'الحساب غير موجود');
    end if;
    if target.role <> 'branch' then
      return private.refusal(400, 'هذا الحساب ليس حساب فرع');
    end if;
    if me.role not in ('admin', 'sysadmin') or not private.manages_account(me, target) then
      return private.refusal(403, 'لا تملك صلاحية على هذا الحساب');
    end if;
    update public.branches set name = v_name where id = target.branch_id;
    return private.reply(200, jsonb_build_object('ok', true));

  elsif action = 'make_sysadmin' then
    if me.role <> 'director' then
      return private.refusal(403, 'لا تملك صلاحية هذا الإجراء');
    end if;
    perform pg_advisory_xact_lock(hashtext('accounts:sysadmin'));
    if exists (select 1 from public.accounts where role = 'sysadmin') then
      return private.refusal(409, 'يوجد حساب لمدير النظام مسبقاً');
    end if;
    return private.reply(200, private.create_account('sysadmin', null, '', null) - 'id');

  elsif action = 'make_director' then
    if me.role not in ('admin', 'sysadmin') then
      return private.refusal(403, 'لا تملك صلاحية هذا الإجراء');
    end if;
    perform pg_advisory_xact_lock(hashtext('accounts:director'));
    if exists (select 1 from public.accounts where role = 'director') then
      return private.refusal(409, 'يوجد حساب لمدير مبيعات الطاقة مسبقاً');
    end if;
    return private.reply(200, private.create_account('director', null, '', null) - 'id');

  elsif action in ('reset_code', 'set_disabled') then
    begin
      target_id := (body->>'account_id')::uuid;
    exception when others then
      return private.refusal(400, 'الحساب غير موجود');
    end;
    select * into target from public.accounts where id = target_id;
    if not found then
      return private.refusal(404, 'الحساب غير موجود');
    end if;
    if target.id = me.id then
      return private.refusal(400, 'لا يمكنك تغيير حسابك من هنا');
    end if;
    if not private.manages_account(me, target) then
      return private.refusal(403, 'لا تملك صلاحية على هذا الحساب');
    end if;
    if action = 'reset_code' then
      creds := jsonb_build_object('username', target.username, 'code', private.new_code());
      perform private.set_password(target.id, creds->>'code');
      return private.reply(200, creds);
    end if;
    if jsonb_typeof(body->'disabled') is distinct from 'boolean' then
      return private.refusal(400, 'طلب غير صالح');
    end if;
    -- The auth user stays able to sign in: the device must read its own
    -- row to tell the user that the account is stopped. Everything else is
    -- closed to it by the policies.
    update public.accounts set disabled = (body->>'disabled')::boolean where id = target.id;
    if (body->>'disabled')::boolean then
      perform private.end_sessions(target.id);
    end if;
    return private.reply(200, jsonb_build_object('ok', true));

  elsif action = 'create_reader' then
    if me.role <> 'branch' then
      return private.refusal(403, 'لا تملك صلاحية هذا الإجراء');
    end if;
    if not exists (select 1 from public.readers r
                   where r.id = body->>'reader_id' and r.branch_id = me.branch_id and not r.deleted and r.role = 'reader') then
      return private.refusal(404, 'قارئ المقياس غير موجود على الخادم بعد — انتظر المزامنة ثم أعد المحاولة');
    end if;
    perform pg_advisory_xact_lock(hashtext('accounts:reader:' || (body->>'reader_id')));
    if exists (select 1 from public.accounts where reader_id = body->>'reader_id') then
      return private.refusal(409, 'لقارئ المقياس حساب مسبقاً');
    end if;
    return private.reply(200, private.create_account('reader', me.branch_id, '', body->>'reader_id') - 'id');

  elsif action = 'create_auditor' then
    if me.role <> 'branch' then
      return private.refusal(403, 'لا تملك صلاحية هذا الإجراء');
    end if;
    return private.reply(200, private.create_account('auditor', me.branch_id, '', null) - 'id');

  elsif action = 'create_booker' then
    if me.role <> 'branch' then
      return private.refusal(403, 'لا تملك صلاحية هذا الإجراء');
    end if;
    perform pg_advisory_xact_lock(hashtext('accounts:booker:' || me.branch_id));
    if exists (select 1 from public.accounts where role = 'booker' and branch_id = me.branch_id) then
      return private.refusal(409, 'لشعبة الحجز حساب مسبقاً');
    end if;
    return private.reply(200, private.create_account('booker', me.branch_id, '', null) - 'id');

  elsif action = 'renew_codes' then
    if me.role <> 'sysadmin' then
      return private.refusal(403, 'لا تملك صلاحية هذا الإجراء');
    end if;
    if private.codes_key() is null then
      return private.refusal(500, 'مفتاح حفظ الرموز غير مضبوط في إعداد الخادم');
    end if;
    if jsonb_typeof(body->'branch_id') = 'string' then
      ids := array(select x.id from public.accounts x where x.branch_id = body->>'branch_id');
    elsif body->'management' = 'true'::jsonb then
      ids := array(select x.id from public.accounts x where x.branch_id is null);
    else
      return private.refusal(400, 'طلب غير صالح');
    end if;
    n := 0;
    foreach a in array ids loop
      continue when a = me.id;
      continue when (select x.role from public.accounts x where x.id = a) = 'director';
      continue when body->'only_missing' = 'true'::jsonb
                and exists (select 1 from private.account_codes c where c.account_id = a and private.decrypt_code(c.code_enc) is not null);
      perform private.set_password(a, private.new_code());
      n := n + 1;
    end loop;
    return private.reply(200, jsonb_build_object('renewed', n));
  end if;

  return private.refusal(400, 'إجراء غير معروف');
end $$;

-- The entry: an action either completes or leaves nothing behind, and a
-- failure of the server's own making still answers in the reply's shape.
create function private.accounts_entry(caller uuid, body jsonb) returns jsonb
language plpgsql volatile security definer set search_path = '' as $$
begin
  return private.accounts_action(caller, body);
exception
  when raise_exception then
    return private.refusal(500, sqlerrm);
  when unique_violation then
    -- two requests made the same account at once; the other one won
    return private.refusal(409, 'تعذّر إنشاء الحساب — أعد المحاولة');
end $$;

-- Helpers of the policies are the only private functions a caller may run;
-- the entry is for the service role alone.
revoke execute on all functions in schema private from public, anon, authenticated, service_role;
grant execute on function private.role_of_caller(), private.branch_of_caller(), private.reader_of_caller(),
  private.gov_of_caller(), private.visible_branches(), private.manages_branch(text), private.reveal_code(bytea)
  to authenticated;
grant execute on function private.accounts_entry(uuid, jsonb) to service_role;
