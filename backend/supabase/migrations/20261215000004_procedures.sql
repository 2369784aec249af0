-- Remote procedures. Each is security definer with an empty search_path and
-- decides from the caller's account what it may touch: an argument naming a
-- branch is checked against that authority, and procedures without such an
-- argument take their scope from the caller. List arguments are jsonb.

-- Refuses unless the caller's live account has one of the roles.
create function private.require_role(allowed text[]) returns text
language plpgsql stable security definer set search_path = '' as $$
declare
  r text := private.role_of_caller();
begin
  if r is null or not (r = any (allowed)) then
    raise exception using errcode = '42501', message = 'لا تملك صلاحية هذا الإجراء';
  end if;
  return r;
end $$;

-- Untransferred sheets of the given branches with the money they hold:
-- reader rows that are not held back, the cash-box lists and the costs
-- recorded in the sheet.
create function private.pending_sheets(ids text[])
returns table (branch_id text, sheet_id text, channel text, day text, status text, amount bigint)
language sql stable security definer set search_path = '' as $$
  select s.branch_id, s.id, s.channel, s.date, s.status,
         (coalesce((select sum(r.home_amount + r.commercial_amount + r.high_amount + r.agricultural_amount
                               + r.government_amount + r.high_commercial_amount)
                    from public.reader_rows r where r.sheet_id = s.id and not r.deleted and r.held = 0), 0)
          + coalesce((select sum(p.amount) from public.payments p where p.sheet_id = s.id and not p.deleted), 0)
          + coalesce((select sum(c.amount) from public.costs c where c.sheet_id = s.id and not c.deleted), 0))::bigint
  from public.sheets s
  where s.transfer_id is null and not s.deleted and s.branch_id = any (ids)
$$;

-- Money of transferred sheets, one row per reader row and per payment, with
-- the transfer that counts it (money counts in its transfer's month).
create function private.transferred_money(ids text[], date_from text, date_to text, scopes text[])
returns table (branch_id text, transfer_id text, transfer_date text, scope text, person_key text, person_name text,
               home bigint, commercial bigint, agricultural bigint, government bigint, industrial bigint, high_commercial bigint)
language sql stable security definer set search_path = '' as $$
  with t as (
    select t.id, t.branch_id, t.date, t.scope from public.transfers t
    where not t.deleted and t.branch_id = any (ids) and t.scope = any (scopes)
      and t.date >= date_from and t.date <= date_to
  ), s as (
    select s.id, t.branch_id, t.id as transfer_id, t.date, t.scope
    from public.sheets s join t on t.id = s.transfer_id and t.branch_id = s.branch_id
    where not s.deleted
  )
  select s.branch_id, s.transfer_id, s.date, s.scope,
         coalesce(nullif(r.reader_id, ''), 'name:' || r.reader_name), r.reader_name,
         r.home_amount, r.commercial_amount, r.agricultural_amount, r.government_amount, r.high_amount, r.high_commercial_amount
  from public.reader_rows r join s on s.id = r.sheet_id
  where not r.deleted
  union all
  select s.branch_id, s.transfer_id, s.date, s.scope,
         coalesce(nullif(p.cashier_id, ''), 'name:' || p.cashier_name), p.cashier_name,
         case when p.account_type = 'home' then p.amount else 0 end,
         case when p.account_type = 'commercial' then p.amount else 0 end,
         case when p.account_type = 'agricultural' then p.amount else 0 end,
         case when p.account_type = 'government' then p.amount else 0 end,
         case when p.account_type in ('industrial', 'ct') then p.amount else 0 end,
         case when p.account_type = 'commercialHigh' then p.amount else 0 end
  from public.payments p join s on s.id = p.sheet_id
  where not p.deleted
$$;

create function private.json_texts(list jsonb) returns text[]
language sql immutable set search_path = '' as $$
  select case when jsonb_typeof(list) = 'array'
              then array(select jsonb_array_elements_text(list))
              else '{}'::text[] end
$$;

-- ---------------------------------------------------------------------------
-- Questions anyone may ask

-- The sign-in screen of a fresh system offers to create the first admin.
create function public.has_admin() returns boolean
language sql stable security definer set search_path = '' as $$
  select exists (select 1 from public.accounts where role = 'admin')
$$;

create function public.has_director() returns boolean
language sql stable security definer set search_path = '' as $$
  select private.role_of_caller() is not null
     and exists (select 1 from public.accounts where role = 'director')
$$;

-- Was the account's bill already collected this half-month, by anyone?
create function public.bill_taken(account text) returns boolean
language sql stable security definer set search_path = '' as $$
  select private.role_of_caller() is not null
     and exists (select 1 from public.bills b
                 where b.account_no = account and not b.deleted and b.half = private.half_of(private.local_now()))
$$;

-- ---------------------------------------------------------------------------
-- Branch settings

create function public.set_hidden_costs(codes text) returns void
language plpgsql volatile security definer set search_path = '' as $$
begin
  perform private.require_role(array['branch']);
  update public.branches set hidden_costs = coalesce(codes, '') where id = private.branch_of_caller();
end $$;

create function public.set_booking_required(required boolean) returns void
language plpgsql volatile security definer set search_path = '' as $$
begin
  perform private.require_role(array['branch']);
  update public.branches set booking_required = coalesce(required, false) where id = private.branch_of_caller();
end $$;

-- Bills of past years leave the server with the devices' copies, unless the
-- program administrator keeps them. Only the caller's branch is touched.
create function public.close_bill_years() returns integer
language plpgsql volatile security definer set search_path = '' as $$
declare
  branch text;
  cutoff text;
  n integer;
begin
  perform private.require_role(array['branch', 'reader', 'auditor', 'booker']);
  if (select keep_bill_details from public.app_settings where id = 1) then
    return 0;
  end if;
  branch := private.branch_of_caller();
  -- local midnight of 1 January, in the UTC text form of taken_at
  cutoff := private.utc_text(date_trunc('year', private.local_now()) at time zone 'Asia/Baghdad');
  delete from public.bill_edits e
   where e.branch_id = branch
     and e.bill_id in (select b.id from public.bills b where b.branch_id = branch and b.taken_at < cutoff);
  delete from public.bills b where b.branch_id = branch and b.taken_at < cutoff;
  get diagnostics n = row_count;
  return n;
end $$;

-- ---------------------------------------------------------------------------
-- Management figures, limited to the branches the caller may see

create function public.collection_by_month(date_from text, date_to text, scopes jsonb) returns jsonb
language plpgsql stable security definer set search_path = '' as $$
begin
  perform private.require_role(array['admin', 'director', 'sysadmin', 'branch']);
  return (
    select coalesce(jsonb_agg(jsonb_build_object(
             'branch_id', m.branch_id, 'month', m.month,
             'home', m.home, 'commercial', m.commercial, 'agricultural', m.agricultural,
             'government', m.government, 'industrial', m.industrial, 'high_commercial', m.high_commercial)
             order by m.branch_id, m.month), '[]'::jsonb)
    from (
      select x.branch_id, substr(x.transfer_date, 1, 7) as month,
             sum(x.home)::bigint as home, sum(x.commercial)::bigint as commercial,
             sum(x.agricultural)::bigint as agricultural, sum(x.government)::bigint as government,
             sum(x.industrial)::bigint as industrial, sum(x.high_commercial)::bigint as high_commercial
      from private.transferred_money(private.visible_branches(), date_from, date_to, private.json_texts(scopes)) x
      group by 1, 2
    ) m);
end $$;

create function public.people_by_month(date_from text, date_to text, scopes jsonb) returns jsonb
language plpgsql stable security definer set search_path = '' as $$
begin
  perform private.require_role(array['admin', 'director', 'sysadmin', 'branch']);
  return (
    select coalesce(jsonb_agg(jsonb_build_object(
             'branch_id', m.branch_id, 'person_key', m.person_key, 'person_name', m.person_name,
             'home', m.home, 'commercial', m.commercial, 'agricultural', m.agricultural,
             'government', m.government, 'industrial', m.industrial, 'high_commercial', m.high_commercial)
             order by m.branch_id, m.person_key), '[]'::jsonb)
    from (
      select x.branch_id, x.person_key, max(x.person_name) as person_name,
             sum(x.home)::bigint as home, sum(x.commercial)::bigint as commercial,
             sum(x.agricultural)::bigint as agricultural, sum(x.government)::bigint as government,
             sum(x.industrial)::bigint as industrial, sum(x.high_commercial)::bigint as high_commercial
      from private.transferred_money(private.visible_branches(), date_from, date_to, private.json_texts(scopes)) x
      group by 1, 2
    ) m);
end $$;

-- The violations books per branch, month and scope: lists collected, costs
-- transferred, their count, the number of transfers and the latest one.
create function public.overruns_by_month(date_from text, date_to text) returns jsonb
language plpgsql stable security definer set search_path = '' as $$
declare
  ids text[];
begin
  perform private.require_role(array['admin', 'director', 'sysadmin', 'branch']);
  ids := private.visible_branches();
  return (
    with t as (
      select t.id, t.branch_id, t.date, t.scope, substr(t.date, 1, 7) as month from public.transfers t
      where not t.deleted and t.branch_id = any (ids) and t.scope in ('overruns', 'eOverruns')
        and t.date >= date_from and t.date <= date_to
    ), money as (
      select x.transfer_id, sum(x.home + x.commercial + x.agricultural + x.government + x.industrial + x.high_commercial) as collected
      from private.transferred_money(ids, date_from, date_to, array['overruns', 'eOverruns']) x
      group by 1
    ), cost as (
      select c.transfer_id, sum(c.amount) as costs, count(*) as n
      from public.costs c join t on t.id = c.transfer_id and t.branch_id = c.branch_id
      where not c.deleted
      group by 1
    ), m as (
      select t.branch_id, t.month, t.scope,
             coalesce(sum(money.collected), 0)::bigint as collected,
             coalesce(sum(cost.costs), 0)::bigint as costs,
             coalesce(sum(cost.n), 0)::bigint as cost_count,
             count(*) as transfers,
             max(t.date) as last_transfer
      from t left join money on money.transfer_id = t.id left join cost on cost.transfer_id = t.id
      group by 1, 2, 3
    )
    select coalesce(jsonb_agg(jsonb_build_object(
             'branch_id', m.branch_id, 'month', m.month, 'scope', m.scope, 'collected', m.collected,
             'costs', m.costs, 'cost_count', m.cost_count, 'transfers', m.transfers, 'last_transfer', m.last_transfer)
             order by m.branch_id, m.month, m.scope), '[]'::jsonb)
    from m);
end $$;

-- Days of money received and not yet transferred, with their age in working
-- days of the branch's governorate.
create function public.pending_days() returns jsonb
language plpgsql stable security definer set search_path = '' as $$
begin
  perform private.require_role(array['admin', 'director', 'sysadmin', 'branch']);
  return (
    select coalesce(jsonb_agg(jsonb_build_object(
             'branch_id', p.branch_id, 'sheet_id', p.sheet_id, 'channel', p.channel, 'day', p.day,
             'status', p.status, 'amount', p.amount,
             'work_age', case when p.day ~ '^[0-9]{4}-[0-9]{2}-[0-9]{2}$' then private.work_age(p.day::date, b.governorate) end)
             order by p.day, p.branch_id, p.channel), '[]'::jsonb)
    from private.pending_sheets(private.visible_branches()) p
    join public.branches b on b.id = p.branch_id
    where p.amount > 0);
end $$;

-- A warning whose deadline (the second working day from the day it was
-- sent) has passed while money that was waiting on that day still waits gets
-- one summons notice following it. The caller's own branches only.
create function public.escalate_warnings() returns integer
language plpgsql volatile security definer set search_path = '' as $$
declare
  ids text[];
  n integer;
begin
  perform private.require_role(array['admin', 'director', 'sysadmin', 'branch']);
  ids := private.visible_branches();
  insert into public.notices (branch_id, title, body, kind, follows, governorate, overruns)
  select w.branch_id, 'استدعاء أمين الصندوق',
         'انتهت مهلة التحذير ولم تُرحَّل المبالغ المتأخرة، لذا يُستدعى أمين الصندوق لتقديم أسباب التأخير.',
         'summons', w.id, w.governorate, w.overruns
  from (
    -- each branch's latest live warning
    select distinct on (n.branch_id) n.id, n.branch_id, n.governorate, n.overruns, n.created_at
    from public.notices n
    where not n.deleted and n.kind = 'warning' and n.branch_id = any (ids)
    order by n.branch_id, n.created_at desc
  ) w
  join public.branches b on b.id = w.branch_id
  where private.today() > private.due_after((w.created_at at time zone 'Asia/Baghdad')::date, b.governorate)
    and not exists (select 1 from public.notices f where f.follows = w.id and not f.deleted)
    and exists (select 1 from private.pending_sheets(array[w.branch_id]) p
                where p.amount > 0 and p.day <= to_char(w.created_at at time zone 'Asia/Baghdad', 'YYYY-MM-DD'))
  on conflict (follows) where follows is not null and not deleted do nothing;
  get diagnostics n = row_count;
  return n;
end $$;

-- ---------------------------------------------------------------------------
-- Limits, cycles, book rules

-- An admin sets its governorate's limits; the program administrator sets the
-- defaults that every governorate without its own row uses.
create function public.set_app_settings(good integer, minimum integer, warn integer, late integer) returns void
language plpgsql volatile security definer set search_path = '' as $$
declare
  r text := private.require_role(array['admin', 'sysadmin']);
  gov text;
begin
  if good is null or minimum is null or warn is null or late is null
     or good not between 0 and 100 or minimum not between 0 and 100 or warn < 0 or late < 0 then
    raise exception using errcode = '23514', message = 'قيم الإعداد غير صحيحة';
  end if;
  if minimum > good then
    raise exception using errcode = '23514', message = 'الحد الأدنى لا يكون أعلى من نسبة «جيد»';
  end if;
  if warn > late then
    raise exception using errcode = '23514', message = 'أيام التنبيه البرتقالي لا تتعدى أيام الأحمر';
  end if;
  if r = 'sysadmin' then
    update public.app_settings set pct_good = good, pct_min = minimum, warn_days = warn, late_days = late where id = 1;
    return;
  end if;
  gov := private.gov_of_caller();
  insert into public.gov_settings (governorate, pct_good, pct_min, warn_days, late_days)
  values (gov, good, minimum, warn, late)
  on conflict (governorate) do update
    set pct_good = excluded.pct_good, pct_min = excluded.pct_min, warn_days = excluded.warn_days, late_days = excluded.late_days;
end $$;

create function public.set_monthly_cycle(branch text, amount bigint) returns void
language plpgsql volatile security definer set search_path = '' as $$
begin
  perform private.require_role(array['admin', 'sysadmin']);
  if amount is null or amount < 0 then
    raise exception using errcode = '23514', message = 'مبلغ الدورة الشهرية غير صحيح';
  end if;
  if not private.manages_branch(branch) then
    raise exception using errcode = '42501', message = 'لا تملك صلاحية على هذا الفرع';
  end if;
  update public.branches set monthly_cycle = amount where id = branch;
end $$;

create function public.set_slot_rules(p_rules jsonb) returns void
language plpgsql volatile security definer set search_path = '' as $$
begin
  perform private.require_role(array['sysadmin']);
  if p_rules is null or jsonb_typeof(p_rules) <> 'object' then
    raise exception using errcode = '22023', message = 'قواعد دفتر الحجز غير صحيحة';
  end if;
  update public.app_settings set slot_rules = p_rules where id = 1;
end $$;

-- ---------------------------------------------------------------------------
-- Register uploads (program administrator)

-- Reserves each listed account of the branch that no live reservation holds
-- yet; returns how many it reserved. Uploaded reservations carry the source
-- "upload": taken, but neither a pending booking nor a new reservation.
create function private.reserve_uploaded(branch text, overruns integer, accounts text[]) returns integer
language plpgsql volatile security definer set search_path = '' as $$
declare
  stamp text := private.utc_text(now());
  today text := to_char(private.today(), 'YYYY-MM-DD');
  n integer;
begin
  insert into public.reserved_accounts (id, account_no, overruns, source, holder, reserved_on, created_at, updated_at, branch_id)
  select gen_random_uuid()::text, a, overruns, 'upload', '', today, stamp, stamp, branch
  from (select distinct a from unnest(accounts) a where a ~ '^[0-9]{12}$') x
  on conflict (account_no) where not deleted do nothing;
  get diagnostics n = row_count;
  return n;
end $$;

create function public.upload_register(p_branch text, p_overruns integer, p_file text, p_ranges jsonb, p_starred jsonb) returns jsonb
language plpgsql volatile security definer set search_path = '' as $$
declare
  upload uuid := gen_random_uuid();
  stamp text := private.utc_text(now());
  ov integer := case when p_overruns = 1 then 1 else 0 end;
  starred text[] := private.json_texts(p_starred);
  numbers bigint;
  ranges integer;
  strays bigint;
  reserved integer;
  summary jsonb;
begin
  perform private.require_role(array['sysadmin']);
  if not exists (select 1 from public.branches where id = p_branch) then
    raise exception using errcode = 'P0002', message = 'الفرع غير موجود';
  end if;
  if p_ranges is null or jsonb_typeof(p_ranges) <> 'array' then
    raise exception using errcode = '22023', message = 'ملف السجلات غير صحيح';
  end if;
  create temporary table if not exists pg_temp.upload_ranges (prefix text, from_serial bigint, to_serial bigint, stray integer) on commit drop;
  truncate pg_temp.upload_ranges;
  begin
    insert into pg_temp.upload_ranges
    select r->>'prefix', (r->>'from')::bigint, (r->>'to')::bigint,
           case when (r->'stray') = 'true'::jsonb or (r->'stray') = '1'::jsonb then 1 else 0 end
    from jsonb_array_elements(p_ranges) r;
  exception when others then
    raise exception using errcode = '22023', message = 'ملف السجلات غير صحيح';
  end;
  if exists (select 1 from pg_temp.upload_ranges
             where prefix is null or prefix !~ '^[0-9]{6}$' or from_serial is null or to_serial is null
                or from_serial < 0 or to_serial > 99999 or from_serial > to_serial) then
    raise exception using errcode = '22023', message = 'ملف السجلات غير صحيح';
  end if;

  -- The file replaces the branch's earlier ranges of its own registers. A
  -- stray number of another register only adds to that register where no
  -- live range holds it yet: it must not wipe a register uploaded on its own.
  update public.account_ranges a set deleted = true, updated_at = stamp
   where a.branch_id = p_branch and a.overruns = ov and not a.deleted
     and a.prefix in (select prefix from pg_temp.upload_ranges where stray = 0);
  insert into public.account_ranges (id, overruns, prefix, from_serial, to_serial, stray, upload_id, created_at, updated_at, branch_id)
  select gen_random_uuid()::text, ov, u.prefix, u.from_serial, u.to_serial, u.stray, upload::text, stamp, stamp, p_branch
  from pg_temp.upload_ranges u
  where u.stray = 0
     or not exists (select 1 from public.account_ranges a
                    where a.branch_id = p_branch and a.overruns = ov and not a.deleted and a.prefix = u.prefix
                      and a.from_serial <= u.from_serial and a.to_serial >= u.to_serial);

  select coalesce(sum(to_serial - from_serial + 1), 0), count(*) filter (where stray = 0),
         coalesce(sum(to_serial - from_serial + 1) filter (where stray = 1), 0)
    into numbers, ranges, strays
  from pg_temp.upload_ranges;
  reserved := private.reserve_uploaded(p_branch, ov, starred);

  summary := jsonb_build_object('numbers', numbers, 'ranges', ranges, 'starred', cardinality(starred),
                                'reserved_new', reserved, 'strays', strays);
  insert into public.account_uploads (id, branch_id, kind, overruns, file_name, summary, created_by)
  values (upload, p_branch, 'register', ov, coalesce(p_file, ''), summary, auth.uid());
  return summary;
end $$;

create function public.upload_reserved(p_branch text, p_overruns integer, p_file text, p_accounts jsonb) returns jsonb
language plpgsql volatile security definer set search_path = '' as $$
declare
  ov integer := case when p_overruns = 1 then 1 else 0 end;
  listed text[];
  inside text[];
  outside text[];
  reserved integer;
  summary jsonb;
begin
  perform private.require_role(array['sysadmin']);
  if not exists (select 1 from public.branches where id = p_branch) then
    raise exception using errcode = 'P0002', message = 'الفرع غير موجود';
  end if;
  listed := array(select distinct a from unnest(private.json_texts(p_accounts)) a where a ~ '^[0-9]{12}$');
  -- an account lies inside a register when a live range of the branch holds
  -- its serial (digits 7 to 11, after the six-digit prefix)
  inside := array(
    select a from unnest(listed) a
    where exists (select 1 from public.account_ranges r
                  where r.branch_id = p_branch and r.overruns = ov and not r.deleted
                    and r.prefix = left(a, 6) and substr(a, 7, 5)::bigint between r.from_serial and r.to_serial));
  outside := array(select a from unnest(listed) a where not (a = any (inside)) order by a);
  reserved := private.reserve_uploaded(p_branch, ov, inside);
  summary := jsonb_build_object('listed', cardinality(listed), 'reserved_new', reserved,
                                'inside', cardinality(inside), 'outside', cardinality(outside),
                                'outside_sample', to_jsonb(outside[1:20]));
  insert into public.account_uploads (branch_id, kind, overruns, file_name, summary, created_by)
  values (p_branch, 'report', ov, coalesce(p_file, ''), summary, auth.uid());
  return summary;
end $$;

-- ---------------------------------------------------------------------------
-- Who may call what: anonymous callers only has_admin.

revoke execute on all functions in schema public from public, anon, authenticated;
revoke execute on all functions in schema private from public, anon;
grant execute on function public.has_admin() to anon, authenticated;
grant execute on function
  public.has_director(), public.bill_taken(text), public.set_hidden_costs(text), public.set_booking_required(boolean),
  public.close_bill_years(), public.collection_by_month(text, text, jsonb), public.people_by_month(text, text, jsonb),
  public.overruns_by_month(text, text), public.pending_days(), public.escalate_warnings(),
  public.set_app_settings(integer, integer, integer, integer), public.set_monthly_cycle(text, bigint),
  public.set_slot_rules(jsonb), public.upload_register(text, integer, text, jsonb, jsonb),
  public.upload_reserved(text, integer, text, jsonb)
  to authenticated;
