-- A pull's page names the caller's branch beside its stamp
-- (branch_id = X and server_at > last order by server_at limit n), and each
-- synchronised table keeps an index on the two, so a page reads the rows of
-- that one branch in stamp order and stops at its limit. On the server_at
-- index alone a page passed every other branch's rows of the same period
-- (92 ms for a page of a branch of 1,000 rows among 200,000).
--
-- The filter only narrows what the read policies already allow; they still
-- decide what a caller may read. The server_at index stays for the readers
-- of every branch.

do $$
declare
  t text;
begin
  foreach t in array array['readers', 'sheets', 'reader_rows', 'payments', 'costs', 'transfers', 'closures',
                           'bills', 'bill_edits', 'reader_days', 'account_ranges', 'reserved_accounts'] loop
    execute format('create index if not exists %I on public.%I (branch_id, server_at)', t || '_branch_server_at', t);
  end loop;
end $$;
