-- A register upload of half a million starred accounts went past the
-- statement timeout (about 60 µs a number): every reservation ran the row
-- stamp trigger and a speculative insertion of its own, and the arguments
-- were unpacked before the caller's role was looked at, so a refused caller
-- still paid seconds for them.
--
-- Now the uploads check the role before they touch an argument (and the
-- reserved-list upload sets its accounts outside the registers apart in one
-- set difference, not one array search per account), and
-- private.reserve_uploaded writes its reservations in one statement that
-- stamps them itself: it takes the table's clock row once (as the first
-- stamped row of a transaction does), hands out consecutive stamps above it,
-- and leaves the transaction's last stamp where the row trigger and the
-- statement trigger look for it. Accounts already held by a live
-- reservation are left out before the insert; a reservation committed
-- meanwhile by another transaction still ends in "on conflict do nothing".
--
-- The row trigger of reserved_accounts is skipped only while the setting
-- stamp.bulk holds the current transaction's id, which only this procedure
-- sets (transaction-locally, and clears again): no request can set a
-- setting of its own, and every other write is stamped as before.

drop trigger stamp on public.reserved_accounts;
create trigger stamp before insert or update on public.reserved_accounts for each row
  when (current_setting('stamp.bulk', true) is distinct from pg_current_xact_id()::text)
  execute function private.stamp_sync_row();

create or replace function private.reserve_uploaded(branch text, overruns integer, accounts text[]) returns integer
language plpgsql volatile security definer set search_path = '' set work_mem = '64MB' as $$
declare
  tx text := pg_current_xact_id()::text;
  kept text := current_setting('stamp.reserved_accounts', true);
  stamp text := private.utc_text(now());
  today text := to_char(private.today(), 'YYYY-MM-DD');
  -- Ids of one upload share a random prefix and follow the account order, so
  -- the primary key takes them as an append rather than at random places.
  batch text := left(replace(gen_random_uuid()::text, '-', ''), 16) || ':';
  prev timestamptz;
  base timestamptz;
  last_stamp timestamptz;
  n integer;
begin
  if coalesce(cardinality(accounts), 0) = 0 then
    return 0;
  end if;
  -- The clock row as the row trigger takes it: locked to commit, so later
  -- writers of the table stamp above these rows.
  if kept is not null and split_part(kept, ' ', 1) = tx then
    prev := substr(kept, length(tx) + 2)::timestamptz;
  else
    update private.sync_clock c set last = c.last where c.table_name = 'reserved_accounts'
    returning c.last into prev;
  end if;
  base := greatest(clock_timestamp(), prev + interval '1 microsecond');

  perform set_config('stamp.bulk', tx, true);
  -- The rows go in account order, their stamps and ids following it: every
  -- index then takes them near its end instead of at random places, which
  -- halves the insert.
  insert into public.reserved_accounts (id, account_no, overruns, source, holder, reserved_on, created_at, updated_at,
                                        branch_id, deleted, server_at)
  select batch || f.account_no, f.account_no, overruns, 'upload', '', today, stamp, stamp, branch, false,
         base + (f.n - 1) * interval '1 microsecond'
  from (select l.account_no, row_number() over (order by l.account_no) as n
        from (select distinct a as account_no from unnest(accounts) a where a ~ '^[0-9]{12}$') l
        where not exists (select 1 from public.reserved_accounts r where r.account_no = l.account_no and not r.deleted)) f
  order by f.n
  on conflict (account_no) where not deleted do nothing;
  get diagnostics n = row_count;
  perform set_config('stamp.bulk', '', true);
  -- The last stamp this list could take: later writers stamp above it.
  last_stamp := base + (cardinality(accounts) - 1) * interval '1 microsecond';

  if n > 0 then
    perform set_config('stamp.reserved_accounts', tx || ' ' || last_stamp::text, true);
    update private.sync_clock c set last = last_stamp
     where c.table_name = 'reserved_accounts' and c.last < last_stamp;
  end if;
  return n;
end $$;

revoke execute on function private.reserve_uploaded(text, integer, text[]) from public;

create or replace function public.upload_register(p_branch text, p_overruns integer, p_file text, p_ranges jsonb, p_starred jsonb) returns jsonb
language plpgsql volatile security definer set search_path = '' as $$
declare
  upload uuid := gen_random_uuid();
  stamp text := private.utc_text(now());
  ov integer := case when p_overruns = 1 then 1 else 0 end;
  starred text[];
  numbers bigint;
  ranges integer;
  strays bigint;
  reserved integer;
  summary jsonb;
begin
  perform private.require_role(array['sysadmin']);
  if not exists (select 1 from public.branches where id = p_branch) then
    raise exception using errcode = '22023', message = 'الفرع غير موجود';
  end if;
  if p_ranges is null or jsonb_typeof(p_ranges) <> 'array' then
    raise exception using errcode = '22023', message = 'ملف السجلات غير صحيح';
  end if;
  starred := private.json_texts(p_starred);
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

create or replace function public.upload_reserved(p_branch text, p_overruns integer, p_file text, p_accounts jsonb) returns jsonb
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
    raise exception using errcode = '22023', message = 'الفرع غير موجود';
  end if;
  listed := array(select distinct a from unnest(private.json_texts(p_accounts)) a where a ~ '^[0-9]{12}$');
  -- an account lies inside a register when a live range of the branch holds
  -- its serial (digits 7 to 11, after the six-digit prefix)
  inside := array(
    select a from unnest(listed) a
    where exists (select 1 from public.account_ranges r
                  where r.branch_id = p_branch and r.overruns = ov and not r.deleted
                    and r.prefix = left(a, 6) and substr(a, 7, 5)::bigint between r.from_serial and r.to_serial));
  outside := array(select a from unnest(listed) a except select a from unnest(inside) a order by 1);
  reserved := private.reserve_uploaded(p_branch, ov, inside);
  summary := jsonb_build_object('listed', cardinality(listed), 'reserved_new', reserved,
                                'inside', cardinality(inside), 'outside', cardinality(outside),
                                'outside_sample', to_jsonb(outside[1:20]));
  insert into public.account_uploads (branch_id, kind, overruns, file_name, summary, created_by)
  values (p_branch, 'report', ov, coalesce(p_file, ''), summary, auth.uid());
  return summary;
end $$;
