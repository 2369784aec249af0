-- Who is calling, what they may see, local days, and the row stamps of the
-- synchronised tables. All helpers are security definer with an empty
-- search_path, so policies can use them without recursing into the policies
-- of the tables they read.

-- The caller's live account: nothing for anonymous callers, unknown ids and
-- disabled accounts, so every role test below fails for them.
create function private.role_of_caller() returns text
language sql stable security definer set search_path = '' as $$
  select a.role from public.accounts a where a.id = auth.uid() and not a.disabled
$$;

create function private.branch_of_caller() returns text
language sql stable security definer set search_path = '' as $$
  select a.branch_id from public.accounts a where a.id = auth.uid() and not a.disabled
$$;

create function private.reader_of_caller() returns text
language sql stable security definer set search_path = '' as $$
  select a.reader_id from public.accounts a where a.id = auth.uid() and not a.disabled
$$;

-- A branch account's governorate is its branch's; a management account
-- carries its own.
create function private.gov_of_caller() returns text
language sql stable security definer set search_path = '' as $$
  select coalesce(b.governorate, a.governorate, '')
  from public.accounts a left join public.branches b on b.id = a.branch_id
  where a.id = auth.uid() and not a.disabled
$$;

create function private.branch_gov(branch text) returns text
language sql stable security definer set search_path = '' as $$
  select b.governorate from public.branches b where b.id = branch
$$;

-- Branch ids whose rows the caller may read: every branch for the director and
-- the program administrator, the governorate's branches for an admin, the own
-- branch for the branch-side roles, none otherwise.
create function private.visible_branches() returns text[]
language sql stable security definer set search_path = '' as $$
  select coalesce((
    select case
      when a.role in ('director', 'sysadmin') then (select coalesce(array_agg(b.id), '{}') from public.branches b)
      when a.role = 'admin' then (select coalesce(array_agg(b.id), '{}') from public.branches b where b.governorate = a.governorate)
      when a.role in ('branch', 'reader', 'auditor', 'booker') then array[a.branch_id]
    end
    from public.accounts a where a.id = auth.uid() and not a.disabled), '{}'::text[])
$$;

-- Management view of a branch's rows: read-only, by governorate.
create function private.manages_branch(branch text) returns boolean
language sql stable security definer set search_path = '' as $$
  select exists (
    select 1 from public.accounts a
    where a.id = auth.uid() and not a.disabled
      and (a.role in ('director', 'sysadmin')
           or (a.role = 'admin' and exists (select 1 from public.branches b where b.id = branch and b.governorate = a.governorate))))
$$;

-- ---------------------------------------------------------------------------
-- Local days in Iraq (no daylight saving; the zone name keeps it explicit)

create function private.local_now() returns timestamp
language sql stable set search_path = '' as $$ select now() at time zone 'Asia/Baghdad' $$;

create function private.today() returns date
language sql stable set search_path = '' as $$ select (now() at time zone 'Asia/Baghdad')::date $$;

-- Half-month key of a local moment: year, two-digit month, 1 for days 1-15
-- and 2 after.
create function private.half_of(t timestamp) returns text
language sql immutable set search_path = '' as $$
  select extract(year from t)::int::text || '-' || to_char(t, 'MM') || '-'
         || case when extract(day from t) <= 15 then '1' else '2' end
$$;

-- Stamp in the devices' UTC text form, milliseconds and "Z".
create function private.utc_text(t timestamptz) returns text
language sql immutable set search_path = '' as $$
  select to_char(t at time zone 'UTC', 'YYYY-MM-DD"T"HH24:MI:SS.MS"Z"')
$$;

-- Fridays and Saturdays are off, and so is every live holiday of the
-- governorate or of all governorates.
create function private.is_working_day(d date, gov text) returns boolean
language sql stable security definer set search_path = '' as $$
  select extract(isodow from d) not in (5, 6)
     and not exists (
       select 1 from public.holidays h
       where not h.deleted
         and (h.governorate is null or h.governorate = '' or h.governorate = gov)
         and d between h.date_from::date and h.date_from::date + (h.days - 1))
$$;

-- Working days after the given day up to today: how late its money is.
create function private.work_age(d date, gov text) returns integer
language sql stable security definer set search_path = '' as $$
  select count(*)::int
  from generate_series(1, private.today() - d) g(i)
  where private.is_working_day(d + g.i, gov)
$$;

-- The second working day counting the day itself: a warning's deadline.
create function private.due_after(d date, gov text) returns date
language plpgsql stable security definer set search_path = '' as $$
declare
  x date := d;
  n int := 2;
begin
  loop
    if private.is_working_day(x, gov) then
      if n = 1 then return x; end if;
      n := n - 1;
    end if;
    x := x + 1;
  end loop;
end $$;

-- ---------------------------------------------------------------------------
-- Row stamps of the synchronised tables

-- server_at strictly increases per table: the counter row is locked until
-- the writing transaction ends, so a later writer waits, then stamps above
-- every row already committed. A pull paging with server_at > last therefore
-- never skips a row, not even within one 500-row upsert.
create function private.stamp_sync_row() returns trigger
language plpgsql security definer set search_path = '' as $$
declare
  caller_role text;
  caller_branch text;
begin
  if auth.uid() is not null then
    select a.role, a.branch_id into caller_role, caller_branch
    from public.accounts a where a.id = auth.uid() and not a.disabled;
    -- Branch-side devices write only their own branch's rows, whatever they send.
    if caller_role in ('branch', 'reader', 'auditor', 'booker') then
      new.branch_id := caller_branch;
    end if;
  end if;
  if new.deleted is null then new.deleted := false; end if;
  update private.sync_clock
     set last = greatest(clock_timestamp(), last + interval '1 microsecond')
   where table_name = tg_table_name
  returning last into new.server_at;
  if new.server_at is null then
    raise exception 'no clock for table %', tg_table_name;
  end if;
  return new;
end $$;

do $$
declare
  t text;
begin
  foreach t in array array['readers', 'sheets', 'reader_rows', 'payments', 'costs', 'transfers', 'closures',
                           'bills', 'bill_edits', 'reader_days', 'account_ranges', 'reserved_accounts'] loop
    insert into private.sync_clock (table_name) values (t);
    execute format('create trigger stamp before insert or update on public.%I for each row execute function private.stamp_sync_row()', t);
    execute format('create index %I on public.%I (server_at)', t || '_server_at', t);
  end loop;
end $$;

-- ---------------------------------------------------------------------------
-- Rows written by signed-in callers carry who wrote them

create function private.stamp_sign_in() returns trigger
language plpgsql security definer set search_path = '' as $$
begin
  if auth.uid() is not null then
    new.account_id := auth.uid();
    new.branch_id := private.branch_of_caller();
  end if;
  new.at := now();
  return new;
end $$;
create trigger stamp before insert on public.sign_ins for each row execute function private.stamp_sign_in();

-- A holiday belongs to the caller's governorate (all governorates for the
-- program administrator); an update only withdraws or corrects the dates.
create function private.stamp_holiday() returns trigger
language plpgsql security definer set search_path = '' as $$
begin
  if tg_op = 'UPDATE' then
    new.id := old.id;
    new.governorate := old.governorate;
    new.created_by := old.created_by;
    new.created_at := old.created_at;
    return new;
  end if;
  if auth.uid() is not null then
    new.governorate := case when private.role_of_caller() = 'admin' then private.gov_of_caller() end;
    new.created_by := auth.uid();
  end if;
  new.note := btrim(coalesce(new.note, ''));
  new.created_at := now();
  return new;
end $$;
create trigger stamp before insert or update on public.holidays for each row execute function private.stamp_holiday();

-- A notice carries the governorate of its sender (an admin), or of its
-- branch when the director or the program administrator sends it.
create function private.stamp_notice() returns trigger
language plpgsql security definer set search_path = '' as $$
begin
  if tg_op = 'UPDATE' then
    new.id := old.id;
    new.branch_id := old.branch_id;
    new.governorate := old.governorate;
    new.created_by := old.created_by;
    new.created_at := old.created_at;
    new.follows := old.follows;
    return new;
  end if;
  if auth.uid() is not null then
    new.governorate := case when private.role_of_caller() = 'admin' then private.gov_of_caller()
                            else private.branch_gov(new.branch_id) end;
    new.created_by := auth.uid();
    new.created_at := now();
  end if;
  new.title := btrim(new.title);
  new.body := btrim(coalesce(new.body, ''));
  new.overruns := coalesce(new.overruns, false);
  return new;
end $$;
create trigger stamp before insert or update on public.notices for each row execute function private.stamp_notice();

create function private.stamp_notice_read() returns trigger
language plpgsql security definer set search_path = '' as $$
begin
  if auth.uid() is not null then
    new.branch_id := private.branch_of_caller();
  end if;
  new.read_at := now();
  return new;
end $$;
create trigger stamp before insert on public.notice_reads for each row execute function private.stamp_notice_read();

-- ---------------------------------------------------------------------------
-- Kept sign-in codes
--
-- The key comes from the server's configuration, never from a migration:
-- the setting app.codes_key, which the local stand-in and the accounts
-- function set for their own transaction, or else a Vault secret named
-- codes_key on a hosted project (so the REST read of the view can decrypt).

create function private.codes_key() returns text
language plpgsql stable security definer set search_path = '' as $$
declare
  k text := nullif(current_setting('app.codes_key', true), '');
begin
  if k is null and to_regclass('vault.decrypted_secrets') is not null then
    execute 'select decrypted_secret from vault.decrypted_secrets where name = $1 limit 1' into k using 'codes_key';
  end if;
  return nullif(k, '');
end $$;

-- Stores a new code of an account; without a configured key the code is not
-- kept (the card then shows it as not kept until the codes are renewed).
create function private.keep_code(account uuid, code text) returns boolean
language plpgsql volatile security definer set search_path = '' as $$
declare
  k text := private.codes_key();
begin
  if k is null then
    delete from private.account_codes where account_id = account;
    return false;
  end if;
  insert into private.account_codes (account_id, code_enc, updated_at)
  values (account, extensions.pgp_sym_encrypt(code, k, 'cipher-algo=aes256'), now())
  on conflict (account_id) do update set code_enc = excluded.code_enc, updated_at = excluded.updated_at;
  return true;
end $$;

-- Decrypts without asking who calls; used inside the accounts function and
-- never granted to a caller.
create function private.decrypt_code(code_enc bytea) returns text
language plpgsql stable security definer set search_path = '' as $$
declare
  k text := private.codes_key();
begin
  if k is null then
    return null;
  end if;
  return extensions.pgp_sym_decrypt(code_enc, k);
exception when others then
  -- a key that changed since the code was stored: the code counts as not kept
  return null;
end $$;

create function private.reveal_code(code_enc bytea) returns text
language sql stable security definer set search_path = '' as $$
  select case when private.role_of_caller() = 'sysadmin' then private.decrypt_code(code_enc) end
$$;

revoke execute on all functions in schema private from public;
grant execute on function private.role_of_caller(), private.branch_of_caller(), private.reader_of_caller(),
  private.gov_of_caller(), private.visible_branches(), private.manages_branch(text), private.reveal_code(bytea)
  to authenticated;
