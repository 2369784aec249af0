-- A pull's page (`branch_id = X and server_at > last order by server_at
-- limit n`) walks the table's rows in stamp order and stops at the limit.
--
-- It did not: the read policies test the caller's role beside the branch
-- ((select private.role_of_caller()) = 'branch' and ...). The planner cannot
-- know the role, takes each such test as a rare match and so expected a
-- handful of rows to pass; with so few it read every row after the cursor
-- (a bitmap scan), sorted them and kept the first n. Each page cost as much
-- as all the rows still to come, and a first download grew with the square
-- of a branch's rows (28 ms a page in the middle of a year's reader rows,
-- over 100 ms at five years).
--
-- Nothing changes of what anyone may read. Each read policy now begins with
-- the callers who read every branch (the director, the program
-- administrator, an administrator without a governorate), a test of the
-- caller alone. They read every row already (their visible branches are all
-- branches); said first, the policy reads to the planner as one that lets
-- many rows through, and a page walks the server_at index in order and stops
-- at its limit (1.2 ms instead of 128 for a page in the middle of 160,000
-- rows of one branch). The rest of each policy stays as it was, word for
-- word: it is taken from the catalogue.

do $$
declare
  t text;
  kept text;
  every_branch constant text := $q$(select private.role_of_caller() in ('director', 'sysadmin') or (private.role_of_caller() = 'admin' and private.gov_of_caller() = ''))$q$;
begin
  foreach t in array array['readers', 'sheets', 'reader_rows', 'payments', 'costs', 'transfers', 'closures',
                           'bills', 'bill_edits', 'reader_days', 'account_ranges', 'reserved_accounts'] loop
    select p.qual into strict kept from pg_policies p
     where p.schemaname = 'public' and p.tablename = t and p.policyname = 'read_rows';
    execute format('alter policy read_rows on public.%I using (%s or (%s))', t, every_branch, kept);
  end loop;
end $$;
