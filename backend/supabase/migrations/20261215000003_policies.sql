-- Row-level security: every table has it, every policy is for authenticated
-- callers and names the caller through (select auth.uid()) or the helpers of
-- the private schema (each evaluated once per statement). Anonymous callers
-- read and write nothing; they may only ask has_admin and bootstrap through
-- the accounts function. A disabled account fails every role test, so it
-- reads nothing but its own accounts row.

-- Supabase grants everything in public to anon and authenticated by default;
-- take it back and hand out only what the policies below are written for.
revoke all on all tables in schema public from public, anon, authenticated;
grant all on all tables in schema public to service_role;
grant usage on schema private to authenticated, service_role;

-- ---------------------------------------------------------------------------
-- Synchronised tables

do $$
declare
  mgmt constant text := $q$((select private.role_of_caller()) in ('admin', 'director', 'sysadmin') and branch_id = any ((select private.visible_branches())::text[]))$q$;
  own constant text := $q$branch_id = (select private.branch_of_caller())$q$;
  r constant text := $q$(select private.role_of_caller())$q$;
  rd constant text := $q$(select private.reader_of_caller())$q$;
  own_bill constant text := $q$exists (select 1 from public.bills b where b.id = bill_id and b.reader_id = (select private.reader_of_caller()))$q$;
  t text;
  branch_tables constant text[] := array['sheets', 'reader_rows', 'payments', 'costs', 'transfers', 'closures'];
begin
  foreach t in array array['readers', 'sheets', 'reader_rows', 'payments', 'costs', 'transfers', 'closures',
                           'bills', 'bill_edits', 'reader_days', 'account_ranges', 'reserved_accounts'] loop
    execute format('alter table public.%I enable row level security', t);
    execute format('grant select on public.%I to authenticated', t);
  end loop;

  -- The branch office's own books: the branch reads and writes them.
  foreach t in array branch_tables loop
    execute format('create policy read_rows on public.%I for select to authenticated using (%s or (%s = ''branch'' and %s))', t, mgmt, r, own);
    execute format('create policy insert_rows on public.%I for insert to authenticated with check (%s = ''branch'' and %s)', t, r, own);
    execute format('create policy update_rows on public.%I for update to authenticated using (%s = ''branch'' and %s) with check (%s = ''branch'' and %s)', t, r, own, r, own);
    execute format('grant insert, update on public.%I to authenticated', t);
  end loop;

  -- People: the branch keeps them, the auditor reads them, a meter reader
  -- reads its own entry.
  execute format('create policy read_rows on public.readers for select to authenticated using (%s or (%s in (''branch'', ''auditor'') and %s) or (%s = ''reader'' and %s and id = %s))',
                 mgmt, r, own, r, own, rd);
  execute format('create policy insert_rows on public.readers for insert to authenticated with check (%s = ''branch'' and %s)', r, own);
  execute format('create policy update_rows on public.readers for update to authenticated using (%s = ''branch'' and %s) with check (%s = ''branch'' and %s)', r, own, r, own);
  grant insert, update on public.readers to authenticated;

  -- Bills: a meter reader writes its own; the auditor checks the branch's.
  execute format('create policy read_rows on public.bills for select to authenticated using (%s or (%s in (''branch'', ''auditor'') and %s) or (%s = ''reader'' and %s and reader_id = %s))',
                 mgmt, r, own, r, own, rd);
  execute format('create policy insert_rows on public.bills for insert to authenticated with check (%s = ''reader'' and %s and reader_id = %s)', r, own, rd);
  execute format('create policy update_rows on public.bills for update to authenticated using ((%s = ''reader'' and %s and reader_id = %s) or (%s = ''auditor'' and %s)) with check ((%s = ''reader'' and %s and reader_id = %s) or (%s = ''auditor'' and %s))',
                 r, own, rd, r, own, r, own, rd, r, own);
  grant insert, update on public.bills to authenticated;

  -- Reader days: sent by the reader, audited by the auditor, received by the branch.
  execute format('create policy read_rows on public.reader_days for select to authenticated using (%s or (%s in (''branch'', ''auditor'') and %s) or (%s = ''reader'' and %s and reader_id = %s))',
                 mgmt, r, own, r, own, rd);
  execute format('create policy insert_rows on public.reader_days for insert to authenticated with check (%s = ''reader'' and %s and reader_id = %s)', r, own, rd);
  execute format('create policy update_rows on public.reader_days for update to authenticated using ((%s = ''reader'' and %s and reader_id = %s) or (%s in (''auditor'', ''branch'') and %s)) with check ((%s = ''reader'' and %s and reader_id = %s) or (%s in (''auditor'', ''branch'') and %s))',
                 r, own, rd, r, own, r, own, rd, r, own);
  grant insert, update on public.reader_days to authenticated;

  -- Corrections: logged by the auditor, or by a reader on its own bills.
  execute format('create policy read_rows on public.bill_edits for select to authenticated using (%s or (%s in (''branch'', ''auditor'') and %s) or (%s = ''reader'' and %s and %s))',
                 mgmt, r, own, r, own, own_bill);
  execute format('create policy insert_rows on public.bill_edits for insert to authenticated with check ((%s = ''auditor'' and %s) or (%s = ''reader'' and %s and %s))', r, own, r, own, own_bill);
  execute format('create policy update_rows on public.bill_edits for update to authenticated using ((%s = ''auditor'' and %s) or (%s = ''reader'' and %s and %s)) with check ((%s = ''auditor'' and %s) or (%s = ''reader'' and %s and %s))',
                 r, own, r, own, own_bill, r, own, r, own, own_bill);
  grant insert, update on public.bill_edits to authenticated;

  -- Registers are written by the upload procedures only; every device of
  -- the branch reads them.
  execute format('create policy read_rows on public.account_ranges for select to authenticated using (%s or (%s in (''branch'', ''reader'', ''auditor'', ''booker'') and %s))', mgmt, r, own);

  -- Reservations: the branch reserves through costs, the booking unit books.
  execute format('create policy read_rows on public.reserved_accounts for select to authenticated using (%s or (%s in (''branch'', ''reader'', ''auditor'', ''booker'') and %s))', mgmt, r, own);
  execute format('create policy insert_rows on public.reserved_accounts for insert to authenticated with check ((%s = ''branch'' and %s) or (%s = ''booker'' and %s and source = ''book''))', r, own, r, own);
  execute format('create policy update_rows on public.reserved_accounts for update to authenticated using (%s = ''branch'' and %s) with check (%s = ''branch'' and %s)', r, own, r, own);
  grant insert, update on public.reserved_accounts to authenticated;
end $$;

-- ---------------------------------------------------------------------------
-- Accounts, branches, sign-ins

alter table public.accounts enable row level security;
alter table public.branches enable row level security;
alter table public.sign_ins enable row level security;
alter table private.account_codes enable row level security;
alter table private.config enable row level security;
alter table private.sync_clock enable row level security;

-- Written only by the accounts function. Everyone reads its own row, even
-- when disabled, so that the device can tell the user.
create policy read_accounts on public.accounts for select to authenticated using (
  id = (select auth.uid())
  or (select private.role_of_caller()) in ('director', 'sysadmin')
  or ((select private.role_of_caller()) = 'admin' and branch_id = any ((select private.visible_branches())::text[]))
  or ((select private.role_of_caller()) = 'branch' and branch_id = (select private.branch_of_caller()))
);
grant select on public.accounts to authenticated;

create policy read_branches on public.branches for select to authenticated using (
  (select private.role_of_caller()) in ('director', 'sysadmin')
  or ((select private.role_of_caller()) = 'admin' and governorate = (select private.gov_of_caller()))
  or ((select private.role_of_caller()) in ('branch', 'reader', 'auditor', 'booker') and id = (select private.branch_of_caller()))
);
grant select on public.branches to authenticated;

-- The log of sign-ins: each account writes its own (the trigger fills in who
-- and where); the log is read for the accounts the caller can see.
create policy insert_sign_ins on public.sign_ins for insert to authenticated with check (
  (select private.role_of_caller()) is not null and account_id = (select auth.uid())
);
create policy read_sign_ins on public.sign_ins for select to authenticated using (
  (select private.role_of_caller()) is not null
  and exists (select 1 from public.accounts a where a.id = account_id)
);
grant select, insert on public.sign_ins to authenticated;

-- Kept codes, decrypted for the program administrator alone. The view runs
-- with its owner's rights over the private table and returns no row to any
-- other caller; the decryption function checks the caller once more.
-- A code that does not decrypt (no key, or another key) is simply not kept.
create view public.account_codes with (security_barrier = true) as
  select k.account_id, k.code
  from (select c.account_id, private.reveal_code(c.code_enc) as code
        from private.account_codes c
        where (select private.role_of_caller()) = 'sysadmin') k
  where k.code is not null;
revoke all on public.account_codes from public, anon, authenticated;
grant select on public.account_codes to authenticated;

-- ---------------------------------------------------------------------------
-- Settings, holidays, notices, uploads

alter table public.app_settings enable row level security;
alter table public.gov_settings enable row level security;
alter table public.holidays enable row level security;
alter table public.notices enable row level security;
alter table public.notice_reads enable row level security;
alter table public.account_uploads enable row level security;

create policy read_app_settings on public.app_settings for select to authenticated using (
  (select private.role_of_caller()) is not null
);
grant select on public.app_settings to authenticated;

create policy read_gov_settings on public.gov_settings for select to authenticated using (
  (select private.role_of_caller()) in ('director', 'sysadmin')
  or ((select private.role_of_caller()) is not null and governorate = (select private.gov_of_caller()))
);
grant select on public.gov_settings to authenticated;

create policy read_holidays on public.holidays for select to authenticated using (
  (select private.role_of_caller()) in ('director', 'sysadmin')
  or ((select private.role_of_caller()) = 'admin' and (governorate is null or governorate = (select private.gov_of_caller())))
);
create policy insert_holidays on public.holidays for insert to authenticated with check (
  ((select private.role_of_caller()) = 'admin' and governorate = (select private.gov_of_caller()))
  or ((select private.role_of_caller()) = 'sysadmin' and governorate is null)
);
create policy update_holidays on public.holidays for update to authenticated
  using ((select private.role_of_caller()) = 'sysadmin' or ((select private.role_of_caller()) = 'admin' and governorate = (select private.gov_of_caller())))
  with check ((select private.role_of_caller()) = 'sysadmin' or ((select private.role_of_caller()) = 'admin' and governorate = (select private.gov_of_caller())));
grant select, insert (date_from, days, note, deleted), update (date_from, days, note, deleted) on public.holidays to authenticated;

-- A branch sees the notices addressed to it and those to every branch of its
-- governorate; the management sees what it sent.
create policy read_notices on public.notices for select to authenticated using (
  (select private.role_of_caller()) in ('director', 'sysadmin')
  or ((select private.role_of_caller()) = 'admin' and governorate = (select private.gov_of_caller()))
  or ((select private.role_of_caller()) = 'branch'
      and (branch_id = (select private.branch_of_caller())
           or (branch_id is null and (governorate is null or governorate = (select private.gov_of_caller())))))
);
create policy insert_notices on public.notices for insert to authenticated with check (
  (select private.role_of_caller()) in ('admin', 'director', 'sysadmin')
  and (branch_id is null or private.manages_branch(branch_id))
);
create policy update_notices on public.notices for update to authenticated
  using ((select private.role_of_caller()) in ('director', 'sysadmin') or ((select private.role_of_caller()) = 'admin' and governorate = (select private.gov_of_caller())))
  with check ((select private.role_of_caller()) in ('director', 'sysadmin') or ((select private.role_of_caller()) = 'admin' and governorate = (select private.gov_of_caller())));
-- follows is written by the escalation alone
grant select, insert (id, branch_id, title, body, kind, overruns), update (deleted) on public.notices to authenticated;

create policy read_notice_reads on public.notice_reads for select to authenticated using (
  (select private.role_of_caller()) in ('director', 'sysadmin')
  or ((select private.role_of_caller()) = 'admin' and exists (select 1 from public.notices n where n.id = notice_id))
  or ((select private.role_of_caller()) = 'branch' and branch_id = (select private.branch_of_caller()))
);
create policy insert_notice_reads on public.notice_reads for insert to authenticated with check (
  (select private.role_of_caller()) = 'branch'
  and branch_id = (select private.branch_of_caller())
  and exists (select 1 from public.notices n where n.id = notice_id)
);
grant select, insert (notice_id, branch_id) on public.notice_reads to authenticated;

create policy read_account_uploads on public.account_uploads for select to authenticated using (
  (select private.role_of_caller()) = 'sysadmin'
);
grant select on public.account_uploads to authenticated;
