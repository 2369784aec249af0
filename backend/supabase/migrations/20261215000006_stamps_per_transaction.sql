-- server_at stamps taken once per transaction, not once per row.
--
-- The first form of the stamp trigger updated its table's counter row in
-- private.sync_clock for every row written, so a 500-row upsert made 500
-- versions of one row inside one transaction, each update walking the dead
-- versions before it: the stamps cost more than the upsert itself.
--
-- The guarantee stays the same: stamps strictly increase and are unique per
-- table, and rise in commit order, so a pull that pages with
-- server_at > last never skips a row. What changes is how often the counter
-- row is touched:
--   - the transaction's first stamped row of a table updates the counter row
--     (a lock held until commit: a concurrent writer of the same table waits
--     for it, then reads the stamp this one left, so stamps rise in commit
--     order; under repeatable read the waiting writer fails to serialise
--     instead of stamping from a stale snapshot);
--   - every later row continues from the transaction's last stamp, kept in a
--     transaction-local setting tied to the transaction id (a value left in
--     the session by anything else is never taken for it);
--   - after each statement the counter row takes the highest stamp handed out,
--     so the next transaction starts above every committed row even if the
--     clock has stepped back.
-- A savepoint rolled back undoes the setting, the counter row's update and
-- its lock together, so the next stamped row simply starts over.

create or replace function private.stamp_sync_row() returns trigger
language plpgsql security definer set search_path = '' as $$
declare
  caller_role text;
  caller_branch text;
  setting text := 'stamp.' || tg_table_name;
  tx text := pg_current_xact_id()::text;
  kept text;
  prev timestamptz;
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

  kept := current_setting(setting, true);
  if kept is not null and split_part(kept, ' ', 1) = tx then
    prev := substr(kept, length(tx) + 2)::timestamptz;
  else
    update private.sync_clock c
       set last = c.last
     where c.table_name = tg_table_name
    returning c.last into prev;
    if not found then
      raise exception 'no clock for table %', tg_table_name;
    end if;
  end if;
  new.server_at := greatest(clock_timestamp(), prev + interval '1 microsecond');
  perform set_config(setting, tx || ' ' || new.server_at::text, true);
  return new;
end $$;

-- Runs after every insert or update statement on a synchronised table
-- (an upsert fires both): moves the counter row, already locked by this
-- transaction, up to its last stamp.
create function private.stamp_sync_clock() returns trigger
language plpgsql security definer set search_path = '' as $$
declare
  kept text := current_setting('stamp.' || tg_table_name, true);
  tx text := pg_current_xact_id_if_assigned()::text;
  latest timestamptz;
begin
  if kept is null or tx is null or split_part(kept, ' ', 1) <> tx then
    return null; -- nothing stamped in this transaction
  end if;
  latest := substr(kept, length(tx) + 2)::timestamptz;
  update private.sync_clock c
     set last = latest
   where c.table_name = tg_table_name and c.last < latest;
  return null;
end $$;

revoke execute on function private.stamp_sync_clock() from public;

do $$
declare
  t text;
begin
  foreach t in array array['readers', 'sheets', 'reader_rows', 'payments', 'costs', 'transfers', 'closures',
                           'bills', 'bill_edits', 'reader_days', 'account_ranges', 'reserved_accounts'] loop
    execute format('create trigger stamp_clock after insert or update on public.%I for each statement '
                   'execute function private.stamp_sync_clock()', t);
  end loop;
end $$;

comment on table private.sync_clock is
  'Highest server_at handed out per synchronised table. A writing transaction locks its row on its first '
  'stamped row and holds it to commit; writers of one table therefore stamp in commit order.';
