-- A correction is logged only against a bill of the caller's own branch.
--
-- The edits' policies tested the edit row's branch, which the stamp trigger
-- sets to the caller's own whatever the device sends, so it always passed:
-- an auditor of one branch could log corrections against another branch's
-- bill, which its auditors and the management then read as made there. The
-- bill the edit names must now be of the caller's branch (and, for a meter
-- reader, its own).

drop policy insert_rows on public.bill_edits;
drop policy update_rows on public.bill_edits;

create policy insert_rows on public.bill_edits for insert to authenticated with check (
  (select private.role_of_caller()) in ('auditor', 'reader')
  and branch_id = (select private.branch_of_caller())
  and exists (select 1 from public.bills b
              where b.id = bill_id and b.branch_id = (select private.branch_of_caller())
                and ((select private.role_of_caller()) = 'auditor' or b.reader_id = (select private.reader_of_caller())))
);
create policy update_rows on public.bill_edits for update to authenticated
  using (
    (select private.role_of_caller()) in ('auditor', 'reader')
    and branch_id = (select private.branch_of_caller())
    and exists (select 1 from public.bills b
                where b.id = bill_id and b.branch_id = (select private.branch_of_caller())
                  and ((select private.role_of_caller()) = 'auditor' or b.reader_id = (select private.reader_of_caller()))))
  with check (
    (select private.role_of_caller()) in ('auditor', 'reader')
    and branch_id = (select private.branch_of_caller())
    and exists (select 1 from public.bills b
                where b.id = bill_id and b.branch_id = (select private.branch_of_caller())
                  and ((select private.role_of_caller()) = 'auditor' or b.reader_id = (select private.reader_of_caller()))));
