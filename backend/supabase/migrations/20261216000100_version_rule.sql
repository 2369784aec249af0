-- Versions, not clocks, decide whether an edit lands.
--
-- updated_at is the editing device's own clock, so comparing it alone let a
-- device whose clock runs ahead win against every later edit: a bill sent by
-- a reader two minutes fast could not be ticked by the auditor, whose write
-- got its 2xx and stored nothing.
--
-- Each device keeps, per row, the server_at of the version it last pulled and
-- sends it back with its edits as base_at. An update whose base_at is the
-- stored row's server_at was made on top of exactly that version: it applies
-- whatever the clocks say. Otherwise (no base, or the row changed on the
-- server since) the newer updated_at wins as before. Withdrawals apply always,
-- and an older edit never brings a withdrawn row back. base_at is only read
-- here and never kept: stamps rise strictly per table, so a base left on a
-- freshly inserted row (older than that row's own stamp) can never match.
--
-- An upsert's update sees base_at through EXCLUDED untouched by the insert's
-- stamp trigger, which is why the version travels in a column of its own
-- rather than in server_at.

do $$
declare
  t text;
begin
  foreach t in array array['readers', 'sheets', 'reader_rows', 'payments', 'costs', 'transfers', 'closures',
                           'bills', 'bill_edits', 'reader_days', 'account_ranges', 'reserved_accounts'] loop
    execute format('alter table public.%I add column base_at timestamptz', t);
  end loop;
end $$;

create or replace function private.keep_newer_row() returns trigger
language plpgsql security definer set search_path = '' as $$
declare
  on_top boolean := new.base_at is not null and new.base_at = old.server_at;
begin
  new.base_at := null;
  if on_top or new.updated_at is null or old.updated_at is null
     or new.updated_at collate "C" >= old.updated_at collate "C" then
    return new;
  end if;
  if coalesce(new.deleted, false) and not coalesce(old.deleted, false) then
    new := old;
    new.base_at := null;
    new.deleted := true;
    return new;
  end if;
  new := old;
  new.base_at := null;
  return new;
end $$;

revoke execute on function private.keep_newer_row() from public;
