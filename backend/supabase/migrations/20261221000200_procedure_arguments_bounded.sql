-- Every remote procedure's arguments are bounded before any work, each with
-- an Arabic text (22023), after the caller's role: nothing a caller sends
-- can keep a statement busy past the statement limit or store more than the
-- screens ever write. The screens send day keys, up to four scope names, the
-- hidden cost codes, a branch id, twelve-digit account numbers and book
-- rules of a few kilobytes; the bounds lie far above what they send.
--   bill_taken: the account at most 32 characters;
--   collection_by_month, people_by_month, overruns_by_month: each day at
--     most 32 characters, at most 16 scopes;
--   set_hidden_costs: the codes at most 2,000 characters;
--   set_monthly_cycle: the branch id at most 64 characters;
--   set_slot_rules: the rules at most 1 MB.
-- The uploads are bounded in 20261221000100_uploads_one_at_a_time.sql.

create function private.check_period(date_from text, date_to text, scopes jsonb) returns void
language plpgsql immutable set search_path = '' as $$
begin
  if length(date_from) > 32 or length(date_to) > 32 then
    raise exception using errcode = '22023', message = 'الفترة المطلوبة غير صحيحة';
  end if;
  if jsonb_typeof(scopes) = 'array' and jsonb_array_length(scopes) > 16 then
    raise exception using errcode = '22023', message = 'الدفاتر المطلوبة أكثر من 16';
  end if;
end $$;

revoke execute on function private.check_period(text, text, jsonb) from public;

create or replace function public.bill_taken(account text) returns boolean
language plpgsql stable security definer set search_path = '' as $$
begin
  if private.role_of_caller() is null then
    return false;
  end if;
  if length(account) > 32 then
    raise exception using errcode = '22023', message = 'رقم الحساب غير صحيح — تأكّد من أرقامه';
  end if;
  return exists (select 1 from public.bills b
                 where b.account_no = account and not b.deleted and b.half = private.half_of(private.local_now()));
end $$;

create or replace function public.set_hidden_costs(codes text) returns void
language plpgsql volatile security definer set search_path = '' as $$
begin
  perform private.require_role(array['branch']);
  if length(codes) > 2000 then
    raise exception using errcode = '22023', message = 'قائمة التكاليف المخفية أطول مما يُحفظ';
  end if;
  update public.branches set hidden_costs = coalesce(codes, '') where id = private.branch_of_caller();
end $$;

create or replace function public.collection_by_month(date_from text, date_to text, scopes jsonb) returns jsonb
language plpgsql stable security definer set search_path = '' as $$
begin
  perform private.require_role(array['admin', 'director', 'sysadmin', 'branch']);
  perform private.check_period(date_from, date_to, scopes);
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

create or replace function public.people_by_month(date_from text, date_to text, scopes jsonb) returns jsonb
language plpgsql stable security definer set search_path = '' as $$
begin
  perform private.require_role(array['admin', 'director', 'sysadmin', 'branch']);
  perform private.check_period(date_from, date_to, scopes);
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

create or replace function public.overruns_by_month(date_from text, date_to text) returns jsonb
language plpgsql stable security definer set search_path = '' as $$
declare
  ids text[];
begin
  perform private.require_role(array['admin', 'director', 'sysadmin', 'branch']);
  perform private.check_period(date_from, date_to, '[]'::jsonb);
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

create or replace function public.set_monthly_cycle(branch text, amount bigint) returns void
language plpgsql volatile security definer set search_path = '' as $$
begin
  perform private.require_role(array['admin', 'sysadmin']);
  if length(branch) > 64 then
    raise exception using errcode = '22023', message = 'الفرع غير موجود';
  end if;
  if amount is null or amount < 0 then
    raise exception using errcode = '23514', message = 'مبلغ الدورة الشهرية غير صحيح';
  end if;
  if not private.manages_branch(branch) then
    raise exception using errcode = '42501', message = 'لا تملك صلاحية على هذا الفرع';
  end if;
  update public.branches set monthly_cycle = amount where id = branch;
end $$;

create or replace function public.set_slot_rules(p_rules jsonb, p_version bigint) returns jsonb
language plpgsql volatile security definer set search_path = '' as $$
declare
  v bigint;
  held jsonb;
begin
  perform private.require_role(array['sysadmin']);
  if p_rules is null or jsonb_typeof(p_rules) <> 'object' then
    raise exception using errcode = '22023', message = 'قواعد دفتر الحجز غير صحيحة';
  end if;
  if pg_column_size(p_rules) > 1000000 then
    raise exception using errcode = '22023', message = 'قواعد دفتر الحجز أكبر مما يُحفظ';
  end if;
  -- A save racing another on the same version waits for its row lock, then
  -- finds the version moved and changes nothing.
  update public.app_settings
     set slot_rules = p_rules, slot_rules_version = slot_rules_version + 1
   where id = 1 and slot_rules_version = p_version
  returning slot_rules_version into v;
  if found then
    return jsonb_build_object('saved', true, 'version', v);
  end if;
  select s.slot_rules, s.slot_rules_version into held, v from public.app_settings s where s.id = 1;
  return jsonb_build_object('saved', false, 'version', coalesce(v, 0), 'rules', coalesce(held, '{}'::jsonb));
end $$;
