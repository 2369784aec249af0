-- The governorates and the administrator without one.
--
-- The governorates are a fixed list; a department is made only for one of
-- them. An administrator whose governorate is empty (the first one, which
-- the program's first run makes before any department exists) oversees
-- every branch, as the director does.

create function private.governorates() returns text[]
language sql immutable set search_path = '' as $$
  select array['البصرة', 'ميسان', 'ذي قار', 'المثنى']
$$;

create or replace function private.visible_branches() returns text[]
language sql stable security definer set search_path = '' as $$
  select coalesce((
    select case
      when a.role in ('director', 'sysadmin') then (select coalesce(array_agg(b.id), '{}') from public.branches b)
      when a.role = 'admin' then (select coalesce(array_agg(b.id), '{}') from public.branches b
                                  where a.governorate = '' or b.governorate = a.governorate)
      when a.role in ('branch', 'reader', 'auditor', 'booker') then array[a.branch_id]
    end
    from public.accounts a where a.id = auth.uid() and not a.disabled), '{}'::text[])
$$;

create or replace function private.manages_branch(branch text) returns boolean
language sql stable security definer set search_path = '' as $$
  select exists (
    select 1 from public.accounts a
    where a.id = auth.uid() and not a.disabled
      and (a.role in ('director', 'sysadmin')
           or (a.role = 'admin' and exists (select 1 from public.branches b
                                            where b.id = branch and (a.governorate = '' or b.governorate = a.governorate)))))
$$;

drop policy read_branches on public.branches;
create policy read_branches on public.branches for select to authenticated using (
  (select private.role_of_caller()) in ('director', 'sysadmin')
  or ((select private.role_of_caller()) = 'admin' and id = any ((select private.visible_branches())::text[]))
  or ((select private.role_of_caller()) in ('branch', 'reader', 'auditor', 'booker') and id = (select private.branch_of_caller()))
);

create or replace function private.manages_account(me public.accounts, target public.accounts) returns boolean
language sql stable security definer set search_path = '' as $$
  select case me.role
    when 'sysadmin' then target.role <> 'director'
    when 'director' then target.role in ('admin', 'sysadmin')
    when 'admin' then target.role in ('branch', 'reader', 'auditor', 'booker')
                      and (me.governorate = ''
                           or coalesce((select b.governorate from public.branches b where b.id = target.branch_id), '') = me.governorate)
    when 'branch' then target.role in ('reader', 'auditor', 'booker') and target.branch_id = me.branch_id
    else false
  end
$$;

-- The accounts function as before, with the governorate checked against the
-- list and an administrator without a governorate able to name its branch's.
create or replace function private.accounts_action(caller uuid, body jsonb) returns jsonb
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
    if not v_gov = any (private.governorates()) then
      return private.refusal(400, 'محافظة غير معروفة: اختر واحدة من ' || array_to_string(private.governorates(), '، '));
    end if;
    perform pg_advisory_xact_lock(hashtext('accounts:department:' || v_gov));
    -- a disabled department no longer holds its governorate
    if exists (select 1 from public.accounts where role = 'admin' and governorate = v_gov and not disabled) then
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
    -- A branch lies in its admin's governorate. An admin without one (the
    -- first, made before any department) names it per branch, or leaves
    -- the branch without one.
    v_gov := me.governorate;
    if coalesce(v_gov, '') = '' then
      v_gov := btrim(coalesce(body->>'governorate', ''));
      if v_gov <> '' and not v_gov = any (private.governorates()) then
        return private.refusal(400, 'محافظة غير معروفة: اختر واحدة من ' || array_to_string(private.governorates(), '، '));
      end if;
    end if;
    perform pg_advisory_xact_lock(hashtext('accounts:branch:' || v_gov));
    if exists (select 1 from public.branches where governorate = v_gov and name = v_name) then
      return private.refusal(409, 'يوجد فرع بهذا الاسم');
    end if;
    insert into public.branches (name, governorate) values (v_name, v_gov) returning id into v_branch;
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
    -- Enabling a department again must not give its governorate a second one.
    if not (body->>'disabled')::boolean and target.role = 'admin' and target.disabled and target.governorate <> '' then
      perform pg_advisory_xact_lock(hashtext('accounts:department:' || target.governorate));
      if exists (select 1 from public.accounts x
                 where x.role = 'admin' and x.governorate = target.governorate and not x.disabled and x.id <> target.id) then
        return private.refusal(409, 'لهذه المحافظة حساب قسم مبيعات مسبقاً');
      end if;
    end if;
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


revoke execute on function private.governorates(), private.accounts_action(uuid, jsonb)
  from public, anon, authenticated, service_role;
