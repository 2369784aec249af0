-- An older edit never overwrites a newer one.
--
-- A device pushes its unsent edits before it pulls, and the upsert merges on
-- id alone, so an edit made offline earlier than one already on the server
-- used to replace it; the device that had sent the newer edit then pulled the
-- older one and both ended on it. Devices stamp updated_at with ISO-8601 UTC
-- text and compare the stamps as text (code unit by code unit), so the server
-- does the same here, in byte order whatever the database collation:
--   - an update whose updated_at is older than the stored one keeps the stored
--     values; the row still takes a fresh server_at from the stamp trigger
--     (which fires after this one: same-event triggers run in name order,
--     "keep_newer" before "stamp"), so the device that sent the older edit
--     pulls the newer version back in the same run;
--   - a withdrawal (deleted false -> true) is applied whatever its stamp, on
--     top of the stored values, and the stamp never goes back;
--   - a row already withdrawn is not brought back by an older edit;
--   - equal or newer stamps, and updates without a stamp on either side
--     (the server's own procedures), apply as before.

create function private.keep_newer_row() returns trigger
language plpgsql security definer set search_path = '' as $$
begin
  if new.updated_at is null or old.updated_at is null or new.updated_at collate "C" >= old.updated_at collate "C" then
    return new;
  end if;
  if coalesce(new.deleted, false) and not coalesce(old.deleted, false) then
    new := old;
    new.deleted := true;
    return new;
  end if;
  new := old;
  return new;
end $$;

revoke execute on function private.keep_newer_row() from public;

do $$
declare
  t text;
begin
  foreach t in array array['readers', 'sheets', 'reader_rows', 'payments', 'costs', 'transfers', 'closures',
                           'bills', 'bill_edits', 'reader_days', 'account_ranges', 'reserved_accounts'] loop
    execute format('create trigger keep_newer before update on public.%I for each row '
                   'execute function private.keep_newer_row()', t);
  end loop;
end $$;
