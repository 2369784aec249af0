-- A notice to all branches from an administrator without a governorate.
--
-- Such an administrator oversees every branch, and its notices to all carry
-- its empty governorate: a branch read them only when the governorate was
-- missing or its own, so they reached no branch. An empty governorate now
-- reaches every branch, as a missing one does.

drop policy read_notices on public.notices;
create policy read_notices on public.notices for select to authenticated using (
  (select private.role_of_caller()) in ('director', 'sysadmin')
  or ((select private.role_of_caller()) = 'admin' and governorate = (select private.gov_of_caller()))
  or ((select private.role_of_caller()) = 'branch'
      and (branch_id = (select private.branch_of_caller())
           or (branch_id is null
               and (coalesce(governorate, '') = '' or governorate = (select private.gov_of_caller())))))
);
