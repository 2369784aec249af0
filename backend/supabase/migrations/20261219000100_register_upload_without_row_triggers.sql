-- A register upload of 200,000 starred accounts still took 6 s and one of
-- 500,000 was cancelled at the statement timeout. Two row triggers added to
-- reserved_accounts after the upload was made one statement ran for every
-- uploaded row: the cleaning of one-line texts (a row turned into JSON and
-- four regular expressions) and the account check of device writes (a
-- function call that learns the caller's role). Neither can change an
-- uploaded row: the procedure writes only twelve-digit numbers with empty
-- texts beside them, and the account check lets the server's own writes
-- pass. They are now skipped, as the stamp trigger is, only while
-- stamp.bulk holds the current transaction's id, which only
-- private.reserve_uploaded sets; every other write runs them as before.
--
-- The insert also went through a speculative insertion for every row to
-- settle conflicts with reservations made meanwhile. Accounts already held
-- are left out before the insert, so it now goes in as a plain insert; only
-- if a reservation committed by another transaction between that look and
-- the insert makes it fail on the unique number is it rolled back and made
-- again with "on conflict do nothing", as before.

drop trigger clean on public.reserved_accounts;
create trigger clean before insert or update on public.reserved_accounts for each row
  when (current_setting('stamp.bulk', true) is distinct from pg_current_xact_id()::text)
  execute function private.clean_lines('account_no', 'holder', 'holder_phone', 'parent');

drop trigger valid_account on public.reserved_accounts;
create trigger valid_account before insert or update on public.reserved_accounts for each row
  when (current_setting('stamp.bulk', true) is distinct from pg_current_xact_id()::text)
  execute function private.check_reservation();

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
  fresh text[];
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
  -- index then takes them near its end instead of at random places.
  -- Twelve digits fit a bigint: the numbers are made unique and put in
  -- order as integers, far faster than as texts, and written back with
  -- their leading zeros.
  fresh := array(
    select l.account_no
    from (select distinct a::bigint as d from unnest(accounts) a where a ~ '^[0-9]{12}$' order by 1) u,
         lateral (select lpad(u.d::text, 12, '0') as account_no) l
    where not exists (select 1 from public.reserved_accounts r where r.account_no = l.account_no and not r.deleted));
  begin
    insert into public.reserved_accounts (id, account_no, overruns, source, holder, reserved_on, created_at, updated_at,
                                          branch_id, deleted, server_at)
    select batch || f.account_no, f.account_no, overruns, 'upload', '', today, stamp, stamp, branch, false,
           base + (f.n - 1) * interval '1 microsecond'
    from unnest(fresh) with ordinality f(account_no, n);
    get diagnostics n = row_count;
  exception when unique_violation then
    -- Another transaction reserved one of these numbers since the look above.
    insert into public.reserved_accounts (id, account_no, overruns, source, holder, reserved_on, created_at, updated_at,
                                          branch_id, deleted, server_at)
    select batch || f.account_no, f.account_no, overruns, 'upload', '', today, stamp, stamp, branch, false,
           base + (f.n - 1) * interval '1 microsecond'
    from unnest(fresh) with ordinality f(account_no, n)
    on conflict (account_no) where not deleted do nothing;
    get diagnostics n = row_count;
  end;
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
